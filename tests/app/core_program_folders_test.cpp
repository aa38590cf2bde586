// The folder rule: portable beside categories.txt, else installed in the desktop's
// config and data folders; a named folder for everything; where the certificate and key
// are found; the folders made private; the message for a missing category file.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/documents_folder.h"
#include "app/program_folders.h"
#include "app/program_run_setup.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Variables = std::map<std::string, std::string>;

// Checks how the program's folders are chosen, created and used, with the environment supplied as
// a map instead of the process's own. The lookup built here goes to the functions that choose
// folders, and the resulting ProgramFolders is handed on to those that name files, find the
// certificate and key, create folders, word messages and set up a run. Tests that touch the disk
// work in temporary folders and read real permission bits. Where a test needs special identity
// folders, it overwrites that field after the choice.
EnvironmentLookup Environment(Variables variables) {
  // The map moves into the lookup, which can therefore outlive this call. A name not in the map
  // gives nullopt, while one set to "" gives an empty string, so tests can tell unset from empty.
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// Reads the home folder from the user database, whatever HOME says. A user without an entry gives
// an empty path, which the calling test stops on.
fs::path UserDatabaseHomeOfThisUser() {
  const struct passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr ? fs::path(entry->pw_dir) : fs::path();
}

// The mask 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file
// type. stat follows links, so a link reports the mode of its target. If stat fails, the
// expectation fails and the zeroed structure gives 0.
unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The temporary stream closes at the end of the statement, so the file is complete when the call
// returns.
void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

// Where the program is decides the way: installed in an install prefix's bin folder (as
// written, with or without a trailing separator, or through a link), portable anywhere
// else, whatever lies beside it.
TEST(ProgramFolders, InstalledExactlyInTheInstallPrefixsBinFolder) {
  TempFolder root;
  const fs::path bin = root.path() / "usr" / "bin";
  fs::create_directories(bin);
  // A relative link target counts from the folder that holds the link, so root/bin leads to
  // root/usr/bin.
  fs::create_directory_symlink("usr/bin", root.path() / "bin");
  Touch(root.path() / "categories.txt");
  // The matching folder stands second, so a check of just the first entry would fail.
  const std::vector<fs::path> installed{"/opt/other/bin", bin};
  const auto environment = Environment({{"HOME", "/home/someone"}});
  // "usr/lib" is not created, so the step back through ".." has to work without it. The parent
  // "usr" and the child "bin/sub" show that only the bin folder itself counts, not its neighbours.
  const std::pair<fs::path, FolderWay> cases[] = {
      {bin, FolderWay::Installed},
      {bin.string() + "/", FolderWay::Installed},
      {root.path() / "bin", FolderWay::Installed},
      {root.path() / "usr" / "lib" / ".." / "bin", FolderWay::Installed},
      {root.path(), FolderWay::Portable},  // beside a categories.txt
      {root.path() / "usr", FolderWay::Portable},
      {bin / "sub", FolderWay::Portable},
  };
  for (const auto& [folder, way] : cases) {
    SCOPED_TRACE(folder);
    const ProgramFolders folders = ChooseProgramFolders(folder, environment, installed);
    EXPECT_EQ(folders.way, way);
    // The folder is kept as it was passed in, with its trailing separator, link or ".."; resolving
    // it serves the comparison alone.
    EXPECT_EQ(folders.programFolder, folder);
    EXPECT_EQ(ArchiveChecksApply(folders), way == FolderWay::Portable);
  }
  // The same bin folder turns portable once the list is empty, so the list decides and not the
  // look of the path.
  EXPECT_EQ(ChooseProgramFolders(bin, environment, {}).way, FolderWay::Portable);
}

// The build names the package's prefix and CMake's own; both count as installed.
TEST(ProgramFolders, TheBuildNamesTheInstalledBinFolders) {
  const std::vector<fs::path> folders = InstalledBinFolders();
  ASSERT_FALSE(folders.empty());
  // std::find compares paths part by part, so the entry has to be written as "/usr/bin", without a
  // trailing separator.
  EXPECT_NE(std::find(folders.begin(), folders.end(), fs::path("/usr/bin")), folders.end());
  for (const fs::path& folder : folders) EXPECT_TRUE(folder.is_absolute()) << folder;
}

// The window's workbooks: the documents folder's "Производители" when installed (as
// xdg-user-dir finds the documents folder), "results" of the program's folder otherwise.
TEST(ProgramFolders, TheResultsFolderIsTheDocumentsFoldersWhenInstalled) {
  TempFolder home;
  const auto environment = Environment({{"HOME", home.path()}});
  const ProgramFolders installed = InstalledFolders("/usr/bin/", environment);
  // There is no user-dirs.dirs yet, so the home folder itself stands in for the documents folder.
  EXPECT_EQ(DefaultResultsFolder(installed, environment), home.path() / "Производители");
  fs::create_directories(home.path() / ".config");
  // XDG_CONFIG_HOME is not in this environment, so the file is looked for under HOME in ".config".
  // The desktop line comes first to show that the documents line is picked by its name.
  std::ofstream(home.path() / ".config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
      << "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n";
  EXPECT_EQ(DefaultResultsFolder(installed, environment), home.path() / "Документы/Производители");
  EXPECT_EQ(DefaultResultsFolder(PortableFolders("/opt/scraper/"), environment), "/opt/scraper/results");
  // A named folder takes precedence over the program's place: though the program is in /usr/bin,
  // its results go to the named folder and not to the documents.
  EXPECT_EQ(DefaultResultsFolder(FoldersInDirectory("/srv/weekly", "/usr/bin/"), environment),
            "/srv/weekly/results");
}

TEST(DocumentsFolder, IsReadAsTheDesktopWritesIt) {
  const fs::path home = "/home/u";
  // The value must be in quotes and be absolute or start with $HOME; a later line replaces an
  // earlier one, and blanks in front or a CR at the end do no harm. A longer name such as
  // XDG_DOCUMENTS_DIRECTORY must not match. The bare "$HOME" gives "/home/u/", and paths compare
  // as different with and without the trailing separator.
  const std::pair<std::string, std::optional<fs::path>> cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n", "/home/u/Документы"},
      {"  XDG_DOCUMENTS_DIR=\"/srv/docs\"\r\n", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/u/b"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u/"},
      {"XDG_DOCUMENTS_DIR=\"docs\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=$HOME/docs\n", std::nullopt},
      {"# XDG_DOCUMENTS_DIR=\"$HOME/docs\"\nXDG_MUSIC_DIR=\"$HOME/Музыка\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIRECTORY=\"$HOME/docs\"\n", std::nullopt},
  };
  for (const auto& [text, folder] : cases) EXPECT_EQ(DocumentsFolderIn(text, home), folder) << text;

  TempFolder config;
  // XDG_CONFIG_HOME points at the temporary folder, so the test decides whether a user-dirs.dirs
  // exists. It has none for the first two checks, which leaves the variable to decide.
  const auto lookup = [&config](std::string documents) {
    return Environment({{"XDG_CONFIG_HOME", config.path()}, {"XDG_DOCUMENTS_DIR", std::move(documents)}});
  };
  EXPECT_EQ(DocumentsFolder(lookup("/from/variable"), home), "/from/variable");
  // A relative value of the variable is ignored and the home folder is the answer, as it is when
  // nothing is set.
  EXPECT_EQ(DocumentsFolder(lookup("relative"), home), home);
  std::ofstream(config.path() / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
  EXPECT_EQ(DocumentsFolder(lookup("/from/variable"), home), "/home/u/Docs");  // the file first
}

// Portable: today's places, the certificate and key named relative to the working
// directory.
TEST(ProgramFolders, PortableKeepsEverythingBesideTheProgramAndTheIdentityInTheWorkingDirectory) {
  // The trailing separator matters to the expected values: both folders keep it, and joining
  // "proxy.txt" adds no second one.
  const ProgramFolders folders = PortableFolders("/opt/scraper/");
  EXPECT_EQ(folders.configFolder, "/opt/scraper/");
  EXPECT_EQ(folders.dataFolder, "/opt/scraper/");
  EXPECT_EQ(ProxyFile(folders), "/opt/scraper/proxy.txt");
  EXPECT_EQ(StoreFile(folders), "/opt/scraper/runs.sqlite");
  const ClientIdentityFiles identity = FindClientIdentity(folders);
  EXPECT_EQ(identity.certFile, "01cert.pem");
  EXPECT_EQ(identity.keyFile, "01key.pem");
}

TEST(ProgramFolders, InstalledFollowsTheDesktopsBaseFolderVariablesAndTheirDefaults) {
  // Taken from the system because the last two rows fall back to it. The test cannot know this
  // path beforehand, so it stops here if there is none.
  const fs::path databaseHome = UserDatabaseHomeOfThisUser();
  ASSERT_FALSE(databaseHome.empty());
  struct Case {
    const char* name;
    Variables variables;
    fs::path config, data;
  };
  // Each variable is judged by itself: in the row with one set, the data folder follows the
  // variable while the config folder keeps its default under HOME. An empty or relative value
  // counts as missing, and a relative HOME gives way to the user database.
  const Case cases[] = {
      {"both set", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}},
       "/c/producer-scraper", "/d/producer-scraper"},
      {"neither set", {{"HOME", "/h"}},
       "/h/.config/producer-scraper", "/h/.local/share/producer-scraper"},
      {"empty ones count as unset", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}},
       "/h/.config/producer-scraper", "/h/.local/share/producer-scraper"},
      {"relative ones are ignored",
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "./data"}},
       "/h/.config/producer-scraper", "/h/.local/share/producer-scraper"},
      {"only one set", {{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}},
       "/h/.config/producer-scraper", "/d/producer-scraper"},
      {"no home: the user database's", {},
       databaseHome / ".config/producer-scraper", databaseHome / ".local/share/producer-scraper"},
      {"a relative home: the user database's", {{"HOME", "home"}},
       databaseHome / ".config/producer-scraper", databaseHome / ".local/share/producer-scraper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramFolders folders = InstalledFolders("/usr/bin/", Environment(c.variables));
    EXPECT_EQ(folders.way, FolderWay::Installed);
    EXPECT_EQ(folders.programFolder, "/usr/bin/");
    EXPECT_EQ(folders.configFolder, c.config);
    EXPECT_EQ(folders.dataFolder, c.data);
    // proxy.txt belongs to the config folder and the store to the data folder. The two differ in
    // each row, so swapping them would show.
    EXPECT_EQ(ProxyFile(folders), c.config / "proxy.txt");
    EXPECT_EQ(StoreFile(folders), c.data / "runs.sqlite");
    // The certificate and key: the config folder, then the working directory.
    EXPECT_EQ(folders.identityFolders, (std::vector<fs::path>{c.config, fs::path()}));
  }
}

TEST(ProgramFolders, ANamedFolderHoldsEverythingAndIsMadeAbsolute) {
  // "runs" need not exist: the path is joined to the current folder and the ".." is taken out,
  // which leaves its "weekly".
  const ProgramFolders named = FoldersInDirectory("runs/../weekly", "/usr/bin/");
  const fs::path expected = fs::current_path() / "weekly";
  EXPECT_EQ(named.way, FolderWay::Chosen);
  // The archive checks are for the portable way, so a named folder goes without them, as an
  // installed program does.
  EXPECT_FALSE(ArchiveChecksApply(named));
  EXPECT_EQ(named.programFolder, "/usr/bin/");
  EXPECT_EQ(named.configFolder, expected);
  EXPECT_EQ(named.dataFolder, expected);
  EXPECT_EQ(named.identityFolders, (std::vector<fs::path>{expected, fs::path()}));
}

// The first folder holding either file gives both; none: the first, where they belong. A
// name the settings give is looked for the same way; an absolute one is taken as it is.
TEST(ProgramFolders, TheIdentityComesFromTheFirstFolderThatHoldsItsFiles) {
  struct Case {
    const char* name;
    std::vector<const char*> inFirst, inSecond;
    bool fromFirst;
  };
  // Certificate and key are not mixed across folders. In the fourth row the first folder has the
  // certificate and the second the key, yet both paths name the first, even though the key is not
  // there. Similar names such as "01cert.pem.bak" do not count as a find.
  const Case cases[] = {
      {"both folders", {"01cert.pem", "01key.pem"}, {"01cert.pem", "01key.pem"}, true},
      {"the second only", {}, {"01cert.pem", "01key.pem"}, false},
      {"the first holds the key only", {"01key.pem"}, {"01cert.pem", "01key.pem"}, true},
      {"the first holds the certificate only", {"01cert.pem"}, {"01key.pem"}, true},
      {"other files in the first", {"01cert.pem.bak", "key.pem"}, {"01cert.pem"}, false},
      {"neither", {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder first, second;
    for (const char* file : c.inFirst) Touch(first.path() / file);
    for (const char* file : c.inSecond) Touch(second.path() / file);
    ProgramFolders folders = InstalledFolders("/usr/bin/", Environment({{"HOME", "/h"}}));
    // Replaces the search list with the two temporary folders; the HOME above serves just to build
    // a valid value.
    folders.identityFolders = {first.path(), second.path()};
    const fs::path expected = c.fromFirst ? first.path() : second.path();
    const ClientIdentityFiles identity = FindClientIdentity(folders);
    EXPECT_EQ(identity.certFile, expected / "01cert.pem");
    EXPECT_EQ(identity.keyFile, expected / "01key.pem");
  }
  TempFolder first, second;
  Touch(second.path() / "my-cert.pem");
  ProgramFolders folders = InstalledFolders("/usr/bin/", Environment({{"HOME", "/h"}}));
  folders.identityFolders = {first.path(), second.path()};
  // The certificate's own name is found in the second folder. The key's absolute path is kept and
  // does not depend on where the certificate was found.
  const ClientIdentityFiles named = FindClientIdentity(folders, "my-cert.pem", "/keys/my-key.pem");
  EXPECT_EQ(named.certFile, second.path() / "my-cert.pem");
  EXPECT_EQ(named.keyFile, "/keys/my-key.pem");
}

TEST(ProgramFolders, InstalledFoldersAreMadePrivateWhenMissingAndLeftAsTheyAreWhenThere) {
  TempFolder home;
  fs::create_directory(home.path() / ".config");
  // Set explicitly, so the starting mode does not depend on the umask the tests run under.
  fs::permissions(home.path() / ".config", fs::perms(0755));
  const ProgramFolders folders = InstalledFolders("/usr/bin/", Environment({{"HOME", home.path()}}));
  // The umask belongs to the whole process, so it is changed just around the call and put back at
  // once. With 022, a plain 0777 would come out as 0755, so the 0700 below shows that the mode is
  // chosen by the program.
  const ::mode_t previous = ::umask(022);  // a usual umask would leave 0755
  EXPECT_EQ(CreateProgramFolders(folders), std::vector<std::string>{});
  ::umask(previous);
  EXPECT_EQ(ModeOf(home.path() / ".config"), 0755u);  // there already
  // The missing parents count too: ".local" and ".local/share" are made private like the program's
  // own folders at the end of the path.
  for (const fs::path& made : {home.path() / ".config/producer-scraper", home.path() / ".local",
                               home.path() / ".local/share",
                               home.path() / ".local/share/producer-scraper"}) {
    SCOPED_TRACE(made);
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(ModeOf(made), 0700u);
  }
  // Once there, they are kept as the user set them, as long as no one else may write there.
  fs::permissions(folders.dataFolder, fs::perms(0750));
  EXPECT_EQ(CreateProgramFolders(folders), std::vector<std::string>{});
  EXPECT_EQ(ModeOf(folders.dataFolder), 0750u);
}

TEST(ProgramFolders, AFolderOthersMayWriteIntoIsTightenedWithOneLine) {
  TempFolder home;
  const ProgramFolders folders = InstalledFolders("/usr/bin/", Environment({{"HOME", home.path()}}));
  ASSERT_EQ(CreateProgramFolders(folders), std::vector<std::string>{});
  // The two modes test the two write bits apart: 0775 lets the group write, 0757 lets others
  // write. Either one is enough for the folder to be tightened.
  fs::permissions(folders.configFolder, fs::perms(0775));
  fs::permissions(folders.dataFolder, fs::perms(0757));
  const std::vector<std::string> notes = CreateProgramFolders(folders);
  // One note per folder, the config folder first. The first is compared as a whole, the second
  // just for the mode it had before.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0],
            "В папку «" + folders.configFolder.string() +
                "» могли писать другие пользователи (права 0775): права изменены на 0700");
  EXPECT_NE(notes[1].find("(права 0757)"), std::string::npos) << notes[1];
  EXPECT_EQ(ModeOf(folders.configFolder), 0700u);
  EXPECT_EQ(ModeOf(folders.dataFolder), 0700u);
  EXPECT_EQ(CreateProgramFolders(folders), std::vector<std::string>{});  // said once

  // A link in a folder's place is the user's own arrangement: its target is left alone.
  const fs::path shared = home.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(0777));
  // Removing works on an empty folder, and nothing has been put into this one. The link can then
  // take its place.
  fs::remove(folders.dataFolder);
  fs::create_directory_symlink(shared, folders.dataFolder);
  EXPECT_EQ(CreateProgramFolders(folders), std::vector<std::string>{});
  // The mode would be 0700 if the check had followed the link and changed its target.
  EXPECT_EQ(ModeOf(shared), 0777u);
}

TEST(ProgramFolders, AFolderThatCannotBeMadeIsNamedWithTheReason) {
  TempFolder home;
  Touch(home.path() / ".local");  // a file where a folder has to go
  // ".config" can be made under this home, but the data folder's path leads through the file
  // ".local".
  const ProgramFolders folders = InstalledFolders("/usr/bin/", Environment({{"HOME", home.path()}}));
  const std::vector<std::string> notes = CreateProgramFolders(folders);
  ASSERT_EQ(notes.size(), 1u);
  const std::string& failure = notes[0];
  EXPECT_TRUE(failure.starts_with((home.path() / ".local").string() + ": ")) << failure;
  // The 2 is the length of ": ", so a longer text proves that some reason follows the path.
  EXPECT_GT(failure.size(), (home.path() / ".local").string().size() + 2);
  // A failure on the data side does not undo the config folder, which is handled first.
  EXPECT_TRUE(fs::is_directory(folders.configFolder));  // made before the failure
  EXPECT_TRUE(fs::is_regular_file(home.path() / ".local"));
}

TEST(ProgramFolders, OnlyTheInstalledWayMakesFolders) {
  TempFolder base;
  const fs::path missing = base.path() / "not-there";
  // In both ways the folders named here do not exist. The call must report nothing and leave them
  // missing, since creating them belongs to the installed way.
  for (const ProgramFolders& folders :
       {PortableFolders(missing), FoldersInDirectory(missing, base.path())}) {
    EXPECT_EQ(CreateProgramFolders(folders), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(missing));
  }
}

TEST(ProgramFolders, AMissingCategoryFileIsToldAsTheWayOfRunningSees) {
  const MissingCategoryFileMessage portable = MissingCategoryFileMessageFor(PortableFolders("/p/"));
  EXPECT_EQ(portable.caption, "Архив распакован не полностью");
  EXPECT_EQ(portable.text,
            "Программа не нашла файл с рубриками, Вам необходимо распаковать архив программы "
            "полностью, со всеми файлами");
  const ProgramFolders installed = InstalledFolders("/usr/bin/", Environment({{"HOME", "/h"}}));
  // The installed and the named way share one wording but not one path: the text ends in
  // /h/.config/producer-scraper for the first and in /srv/weekly for the second.
  for (const ProgramFolders& folders : {installed, FoldersInDirectory("/srv/weekly", "/usr/bin/")}) {
    const MissingCategoryFileMessage message = MissingCategoryFileMessageFor(folders);
    EXPECT_EQ(message.caption, "Не найден файл с рубриками");
    EXPECT_EQ(message.text,
              "Программа не нашла файл с рубриками categories.txt. Положите его в папку " +
                  folders.configFolder.string());
  }
}

// The run set-up takes proxy.txt, the certificate and the key by the rule.
TEST(ProgramFolders, TheProgramsRunSetUpUsesTheFolders) {
  TempFolder home;
  ProgramFolders folders = InstalledFolders("/usr/bin/", Environment({{"HOME", home.path()}}));
  ASSERT_EQ(CreateProgramFolders(folders), std::vector<std::string>{});
  // The certificate alone is enough to settle on the config folder, so the key's path is expected
  // there as well, although no key file exists.
  Touch(folders.configFolder / "01cert.pem");
  Settings settings;
  settings.baseUrl = "https://h";
  settings.caFile = "/ca.pem";
  // The results folder is passed separately and does not influence where the proxy file,
  // certificate and key are looked for.
  const RunSetup setup = ProgramRunSetup(settings, folders, home.path() / "results");
  EXPECT_EQ(setup.fetch.proxyFile, folders.configFolder / "proxy.txt");
  EXPECT_EQ(setup.fetch.certFile, folders.configFolder / "01cert.pem");
  EXPECT_EQ(setup.fetch.keyFile, folders.configFolder / "01key.pem");
  // The CA file comes from the settings as an absolute path and reaches the set-up unchanged.
  EXPECT_EQ(setup.fetch.caFile, "/ca.pem");
}

}  // namespace
