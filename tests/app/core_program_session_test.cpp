// The program session on its settings file against the local HTTPS catalog server: what
// СТАРТ refuses before anything is fetched (no site, a category of another site), the
// settings saved and taken up, the connection check's answers, and the workbook that ends
// up in the results folder, or says why not while the rows stay in the store.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "app/program_session.h"
#include "app/results_folder_workbook.h"
#include "app/results_opener.h"
#include "scraper/results_file.h"
#include "scraper/xlsx_results_workbook.h"
#include "base/file_descriptor.h"
#include "store/results_store.h"
#include "tests/app/scripted_prompt.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/catalog_server/generated_catalog.h"
#include "tests/scraper/workbook_reader.h"
#include "tests/support/fake_opener.h"
#include "tests/support/loopback_address.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"
#include "tests/support/test_files.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

mode_t UsualMode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// A portable program's folder with the test certificates, the catalog's category file and
// a settings file naming the site; its session, with short waits.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    server.SetPages(CatalogSite(MakeCatalog({2, 1})));
    WriteCategories("Группа\nКатегория 0=" + server.Url("/catalog/c0") + "\n");
  }

  void WriteCategories(const std::string& text) { std::ofstream(program.path() / "categories.txt") << text; }
  void WriteSettings(const std::string& extra = "") {
    std::ofstream(program.path() / "settings.ini")
        << "[site]\nbase_url = " << server.BaseUrl() << "\nca_file = " << (TestCertsDir() / "ca.pem").string()
        << "\ncertificate = " << (TestCertsDir() / certificate).string()
        << "\nkey = " << (TestCertsDir() / key).string() << "\n" << extra;
  }

  ProgramSession& Session(EnvironmentSettings environment = {}) {
    SessionSetup setup;
    setup.environment = std::move(environment);
    setup.connectionCheckTime = 1s;
    setup.frontEnd = [this](RunSetup& runs) {
      runs.fetch.timings.attempts = 2;
      runs.fetch.timings.retryPause = 20ms;
      runs.fetch.timings.finalWait = 20ms;
      runs.clock.loopSleep = 5ms;
      runs.openResults = DesktopResultsOpener(opener.program().string());
    };
    sessions.push_back(std::make_unique<ProgramSession>(PortableFolders(program.path()), std::move(setup), nullptr));
    return *sessions.back();
  }

  // A run of `selection` (labels beside), to its end; its log's lines.
  std::vector<std::string> RunToTheEnd(ProgramSession& session, std::vector<std::optional<std::string>> selection,
                                       std::vector<std::string> labels = {}) {
    RunRequest request;
    request.inputs = {std::move(selection), false, {}, {}};
    request.labels = std::move(labels);
    MadeRun made = session.MakeRun(request);
    if (!made.run) return {made.refusal};
    made.run->Resume();
    EXPECT_TRUE(made.run->WaitFinished(30s));
    std::vector<std::string> lines = made.run->Log()->Lines();
    made.run.reset();
    session.WaitForThreads();
    return lines;
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  CatalogTestServer server;
  TempFolder program;
  FakeOpener opener{0};
  std::string certificate = "01cert.pem";
  std::string key = "01key-plain.pem";
  std::vector<std::unique_ptr<ProgramSession>> sessions;
};

// Without a site, and for a category of another site (scheme, host or port), СТАРТ makes
// no run: one line says why, no page is fetched and no pass phrase is asked for. What the
// run would never reach (after a group header, the whole catalog) is not looked at.
TEST_F(SessionTest, StartRefusesWhatIsNotOnTheSiteBeforeAnythingIsFetched) {
  key = "01key.pem";  // encrypted: a prompt would be asked if it came that far
  WriteSettings();
  EnvironmentSettings noSite;
  noSite.baseUrl = "";
  ScriptedPrompt prompt;
  RunRequest request;
  request.prompt = &prompt;
  request.inputs.selection = {server.Url("/catalog/c0")};
  MadeRun made = Session(noSite).MakeRun(request);
  EXPECT_FALSE(made.run);
  EXPECT_EQ(made.refusal, ": Не задан адрес сайта, работа не начата: укажите его в «Настройки…», в файле " +
                              (program.path() / "settings.ini").string() +
                              " (base_url в разделе [site]) или в переменной PRODUCER_SCRAPER_BASE_URL");

  ProgramSession& session = Session();
  const std::string port = std::to_string(server.Port());
  const std::pair<std::string, std::string> others[] = {
      {"https://127.0.0.2:" + port + "/catalog/c0", "https://127.0.0.2:" + port},
      {"http://127.0.0.1:" + port + "/catalog/c0", "http://127.0.0.1:" + port},
      {"https://127.0.0.1/catalog/c0", "https://127.0.0.1"},
      {"catalog/c0", "catalog/c0"},
  };
  for (const auto& [url, origin] : others) {
    SCOPED_TRACE(url);
    request.inputs.selection = {server.Url("/catalog/c0"), url};
    request.labels = {"Категория 0", "  Чужая"};
    made = session.MakeRun(request);
    EXPECT_FALSE(made.run);
    EXPECT_EQ(made.refusal, ": Рубрика «  Чужая» на другом сайте: " + origin +
                                ", а адрес сайта в настройках " + server.BaseUrl() + "; работа не начата");
  }
  request.labels.clear();  // no label: the URL names it
  made = session.MakeRun(request);
  EXPECT_EQ(made.refusal.rfind(": Рубрика «catalog/c0» на другом сайте", 0), 0u) << made.refusal;
  EXPECT_TRUE(prompt.questions.empty());
  EXPECT_TRUE(server.Requests().empty());

  // A group header or the whole catalog ends the selection: what follows is never fetched.
  for (const std::string& end : {std::string("0"), server.BaseUrl() + "/producers"}) {
    request.inputs.selection = {end, std::string("https://elsewhere.example/catalog")};
    ScriptedPrompt answers({Typed(TestKeyPassphrase())});
    request.prompt = &answers;
    made = session.MakeRun(request);
    EXPECT_TRUE(made.run) << made.refusal;
    made.run.reset();
  }
}

// Saved settings go into the file, and the next run and the next start take them; the
// environment still wins, and the pass phrase is never written.
TEST_F(SessionTest, SavedSettingsAreTakenUpAtOnceAndByTheNextStart) {
  WriteSettings();
  EnvironmentSettings environment;
  environment.displayName = "Из окружения";
  environment.keyPassphrase = SharedSecret::Copy("never-written-" + TestKeyPassphrase());
  ProgramSession& session = Session(environment);
  EXPECT_FALSE(session.NeedsSite());
  const fs::path results = program.path() / "Выгрузки";
  ASSERT_EQ(session.SaveSettings([&](SettingsValues& values) {
    values.baseUrl = "https://mirror.example:8443/";
    values.displayName = "Зеркало";
    values.resultsFolder = "Выгрузки";
    values.openResults = false;
  }),
            std::nullopt);
  EXPECT_EQ(session.CurrentSettings().baseUrl, "https://mirror.example:8443");
  EXPECT_EQ(session.CurrentSettings().displayName, "Из окружения");
  EXPECT_EQ(session.ResultsFolder(), results);
  RunRequest request;
  request.inputs.selection = {server.Url("/catalog/c0")};
  EXPECT_NE(session.MakeRun(request).refusal.find("а адрес сайта в настройках https://mirror.example:8443;"),
            std::string::npos);

  const std::string file = ReadBytes(program.path() / "settings.ini");
  EXPECT_EQ(file.find("never-written"), std::string::npos) << file;
  EXPECT_NE(file.find("display_name = Зеркало\n"), std::string::npos) << file;
  ProgramSession& next = Session();
  EXPECT_EQ(next.CurrentSettings().baseUrl, "https://mirror.example:8443");
  EXPECT_EQ(next.CurrentSettings().displayName, "Зеркало");
  EXPECT_FALSE(next.CurrentSettings().openResults);
  EXPECT_EQ(next.SettingsNotice(), std::nullopt);
}

// What the settings file got wrong is told once, naming the file and the line; the right
// lines still count.
TEST_F(SessionTest, AWrongSettingsFileIsToldAndItsRightLinesCount) {
  WriteSettings("[results]\nopen = sometimes\n");
  ProgramSession& session = Session();
  const std::optional<SessionNotice> notice = session.SettingsNotice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->caption, "Файл настроек");
  EXPECT_EQ(notice->text, "Файл настроек «" + (program.path() / "settings.ini").string() +
                              "», строка 7: open: ожидается true или false; действует значение по умолчанию");
  EXPECT_EQ(session.CurrentSettings().baseUrl, server.BaseUrl());
  EXPECT_TRUE(session.CurrentSettings().openResults);
}

// A server that takes a connection and never answers it.
class SilentServer {
 public:
  SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = LoopbackAddress(0);
    socklen_t size = sizeof address;
    if (::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_.get(), 4) != 0 ||
        ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("no silent server");
    port_ = ntohs(address.sin_port);
  }
  std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  FileDescriptor socket_;
  int port_ = 0;
};

ConnectionAnswer Checked(ProgramSession& session, const SettingsValues& values, PassphrasePrompt* prompt = nullptr) {
  std::promise<ConnectionAnswer> answered;
  session.CheckConnection(values, prompt, {}, [&answered](ConnectionAnswer answer) { answered.set_value(std::move(answer)); });
  std::future<ConnectionAnswer> answer = answered.get_future();
  if (answer.wait_for(30s) != std::future_status::ready) return {ConnectionVerdict::Abandoned, "no answer"};
  return answer.get();
}

// "Проверить соединение", for each of its answers: what the dialog holds is checked, not
// what the file says.
TEST_F(SessionTest, TheConnectionCheckAnswersInPlainWords) {
  WriteSettings();
  ProgramSession& session = Session();
  SettingsValues values = session.FileSettings();
  ConnectionAnswer answer = Checked(session, values);
  EXPECT_EQ(answer.verdict, ConnectionVerdict::Connected) << answer.text;
  EXPECT_EQ(answer.text, "Соединение с сайтом установлено; на адрес сайта он ответил: 404 Not Found");
  EXPECT_EQ(server.Requests().at(0).target, "/");

  SettingsValues rogue = values;
  rogue.certificate = (TestCertsDir() / "other-server.pem").string();
  rogue.key = (TestCertsDir() / "other-server.key").string();
  answer = Checked(session, rogue);
  EXPECT_EQ(answer.verdict, ConnectionVerdict::CertificateRefused) << answer.text;
  EXPECT_EQ(answer.text, "Сервер не принял сертификат «" + *rogue.certificate + "»");

  CatalogTestServer untrusted(ServerIdentity::Untrusted);
  SettingsValues elsewhere = values;
  elsewhere.baseUrl = untrusted.BaseUrl();
  answer = Checked(session, elsewhere);
  EXPECT_EQ(answer.verdict, ConnectionVerdict::ServerUntrusted) << answer.text;
  EXPECT_EQ(answer.text, "Сертификат сервера " + untrusted.BaseUrl() +
                             " не заслуживает доверия: укажите файл центра сертификации (CA), которым он подписан");

  const SilentServer silent;
  elsewhere.baseUrl = silent.BaseUrl();
  const auto asked = std::chrono::steady_clock::now();
  answer = Checked(session, elsewhere);
  EXPECT_EQ(answer.verdict, ConnectionVerdict::NoAnswer) << answer.text;
  EXPECT_EQ(answer.text, "Сервер не ответил за 1 с");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 20s);
}

// An encrypted key: the pass phrase is asked for; without it the answer says it is needed,
// with it the check goes on, and the runs to come use it without asking again.
TEST_F(SessionTest, TheConnectionCheckAsksForThePassphraseWhenTheKeyNeedsOne) {
  key = "01key.pem";
  WriteSettings();
  ProgramSession& session = Session();
  ScriptedPrompt declined({kDeclined});
  ConnectionAnswer answer = Checked(session, session.FileSettings(), &declined);
  EXPECT_EQ(answer.verdict, ConnectionVerdict::PassphraseNeeded);
  EXPECT_EQ(answer.text, "Нужен пароль к ключу «" + (TestCertsDir() / "01key.pem").string() +
                             "»: без него соединение не проверить");
  EXPECT_TRUE(server.Requests().empty());
  ScriptedPrompt given({Typed(TestKeyPassphrase())});
  answer = Checked(session, session.FileSettings(), &given);
  EXPECT_EQ(answer.verdict, ConnectionVerdict::Connected) << answer.text;
  ScriptedPrompt none;
  RunRequest request;
  request.prompt = &none;
  request.inputs.selection = {server.Url("/catalog/c0")};
  EXPECT_TRUE(session.MakeRun(request).run);
  EXPECT_TRUE(none.questions.empty());
}

// [network] reuse_connections decides whether a run keeps its connection between pages: off
// (as without it) every page opens its own; on, the run says so and a handful serve it.
TEST_F(SessionTest, TheNetworkSettingDecidesWhetherARunKeepsItsConnections) {
  WriteSettings();
  ProgramSession& session = Session();
  const std::vector<std::string> apart = RunToTheEnd(session, {server.Url("/catalog/c0")});
  const int requests = static_cast<int>(server.Requests().size());
  const int connectionsApart = server.ConnectionCount();
  EXPECT_FALSE(Has(apart, "Соединение с сайтом держится между страницами"));
  EXPECT_EQ(connectionsApart, requests);

  ASSERT_EQ(session.SaveSettings([](SettingsValues& values) { values.reuseConnections = true; }),
            std::nullopt);
  EXPECT_NE(ReadBytes(program.path() / "settings.ini").find("[network]\nreuse_connections = true\n"),
            std::string::npos);
  const std::vector<std::string> kept = RunToTheEnd(session, {server.Url("/catalog/c0")});
  EXPECT_TRUE(Has(kept, ": Соединение с сайтом держится между страницами"));
  EXPECT_EQ(static_cast<int>(server.Requests().size()) - requests, requests);
  EXPECT_EQ(requests, 3);  // the listing page and two cards
  EXPECT_LT(server.ConnectionCount() - connectionsApart, requests);
  EXPECT_TRUE(Session().CurrentSettings().reuseConnections);  // the next start's too
}

// The window's workbook: in the results folder, named as the command line names it, with
// the user's usual mode, and opened; the log names it.
TEST_F(SessionTest, TheWorkbookLandsInTheResultsFolderAndIsOpened) {
  WriteSettings();
  const std::vector<std::string> lines = RunToTheEnd(Session(), {server.Url("/catalog/c0")});
  const fs::path results = program.path() / "results";  // a portable program's
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(results)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u) << (lines.empty() ? "" : lines.back());
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex("Производители \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.xlsx")))
      << files[0];
  EXPECT_EQ(ModeOf(files[0]), UsualMode());
  EXPECT_EQ(ReadXlsx(files[0]).cells.at("F3").value, "Производитель 0-1");
  EXPECT_TRUE(Has(lines, ": Файл с результатами: " + files[0].string()));
  EXPECT_EQ(opener.OpenedFiles(), std::vector<fs::path>{files[0]});
}

// A results folder that cannot be made: one line says so and where the workbook stayed,
// which is then the one opened; the run's rows are in the store all the same.
TEST_F(SessionTest, AResultsFolderThatCannotBeMadeIsToldAndTheRowsStayInTheStore) {
  std::ofstream(program.path() / "plain") << "a file, not a folder";
  WriteSettings("[results]\nfolder = plain/results\n");
  const std::vector<std::string> lines = RunToTheEnd(Session(), {server.Url("/catalog/c0")});
  const std::string failed = "Не удалось записать файл с результатами в папку «" +
                             (program.path() / "plain/results").string() + "»: Not a directory; он остался в «";
  ASSERT_TRUE(Has(lines, failed)) << lines.back();
  ASSERT_EQ(opener.OpenedFiles().size(), 1u);
  const fs::path kept = opener.OpenedFiles()[0];
  EXPECT_EQ(ReadXlsx(kept).cells.at("F2").value, "Производитель 0-0");
  fs::remove_all(kept.parent_path());
  sessions.clear();
  std::unique_ptr<ResultsStore> store = std::move(*ResultsStore::Open(program.path() / "runs.sqlite"));
  EXPECT_EQ(store->RunRecords(store->ListRuns()->back().id)->size(), 2u);
}

// A name that is taken, even by a link, is never written through: the next number serves.
TEST(ResultsFolderWorkbook, NeverWritesOverANameThatIsTakenNorThroughALink) {
  TempFolder results, elsewhere, temp;
  const auto moment = std::chrono::system_clock::now();
  const std::string name = ResultsFileName(moment, ".xlsx");
  std::ofstream(elsewhere.path() / "target") << "kept";
  fs::create_symlink(elsewhere.path() / "target", results.path() / name);
  std::vector<std::string> logged;
  const auto log = [&logged](const std::string& text) { logged.push_back(text); };
  ResultsFolderWorkbook book(std::make_unique<XlsxResultsWorkbook>(log, temp.path(), [moment] { return moment; }),
                             results.path(), log);
  book.Open();
  book.WriteRow(ProducerRecord{});
  const fs::path written = book.Finish(true);
  EXPECT_EQ(written, results.path() / NumberedFileName(name, 2));
  EXPECT_EQ(written.filename().string(), name.substr(0, name.size() - 5) + " (2).xlsx");
  EXPECT_EQ(ReadBytes(elsewhere.path() / "target"), "kept");
  EXPECT_TRUE(fs::is_symlink(results.path() / name));
  EXPECT_EQ(ModeOf(written), UsualMode());
  EXPECT_TRUE(fs::is_empty(temp.path())) << "its private folder goes";
  EXPECT_TRUE(logged.empty());
}

}  // namespace
