/*
 * Turns the argument list into a CliRequest, or into printed text and an exit status.
 * ParseCommandLine describes the commands to CLI11 through the Add functions, which bind options
 * straight to the fields of one request, while each command's callback records which command was
 * given. When CLI11 throws, help and version text is printed as it is, and a usage error is
 * reworded in Russian from the exception's type and its English message. The rewording thus
 * depends on the wording of CLI11's messages, with a general text as the fallback.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/program_version.h"

namespace {

constexpr const char* kOutputHelp =
    "файл результатов, .xlsx или .csv (по умолчанию\n"
    "«Производители <дата> <время>.xlsx» в текущей папке)";

constexpr const char* kFooter =
    "Коды завершения:\n"
    "  0  выгрузка закончена, все страницы загружены (другие команды: выполнены)\n"
    "  1  выгрузка закончена, но не все страницы удалось загрузить, ошибка прервала этап\n"
    "     выгрузки или не удалось записать файл результатов (другие команды: не удалось\n"
    "     записать файл)\n"
    "  2  ошибка в командной строке или в настройке: нет файла рубрик, нет такой рубрики,\n"
    "     не задан адрес сайта или рубрика на другом сайте, не читается сертификат или\n"
    "     ключ, нет пароля к ключу, файл результатов уже есть или в его папку нельзя\n"
    "     записать; с сайта ничего не загружено\n"
    "  3  выгрузка остановлена сигналом (SIGINT, SIGTERM, SIGHUP)\n"
    "  4  с --strict: выгрузка закончена, но в логе сказано, что карточки не\n"
    "     разбираются или что поле заполнено намного реже, чем в прошлой выгрузке\n"
    "     (важнее кода 1)\n"
    "\n"
    "Пароль к ключу: переменная окружения PRODUCER_SCRAPER_KEY_PASSPHRASE, связка ключей\n"
    "рабочего стола или файл --passphrase-file, доступный только владельцу (chmod 600);\n"
    "в командной строке пароль не передаётся.";

// The labels are looked up by CLI11's own English words, so the keys must match them exactly.
// Subcommands made later share this formatter, so one call covers their help as well.
void RussianLabels(CLI::App& app) {
  auto formatter = app.get_formatter();
  formatter->label("Usage", "Использование");
  formatter->label("OPTIONS", "ПАРАМЕТРЫ");
  formatter->label("SUBCOMMAND", "КОМАНДА");
  formatter->label("SUBCOMMANDS", "КОМАНДЫ");
  formatter->label("REQUIRED", "(обязательно)");
  formatter->label("Positionals", "Аргументы");
  formatter->label("Needs", "Требует");
  formatter->label("Excludes", "Исключает");
  formatter->column_width(30);
}

// Returns the option so that a caller can tighten it: export adds required(), the others leave the
// path empty when it is not given.
CLI::Option* OutputOption(CLI::App& command, CliRequest& request, const char* what) {
  return command.add_option("-o,--output", request.output, what)->type_name("FILE");
}

CLI::Option* PassphraseFileOption(CLI::App& command, CliRequest& request) {
  return command
      .add_option("--passphrase-file", request.passphraseFile,
                  "пароль к ключу из файла с правами 600")
      ->type_name("FILE");
}

void NewOnlyOption(CLI::App& command, CliRequest& request) {
  command.add_flag("--new-only", request.newOnly,
                   "записать только тех, кого не было в прошлых выгрузках");
}

void StrictOption(CLI::App& command, CliRequest& request) {
  command.add_flag("--strict", request.strict,
                   "код 4, если карточки не разбираются или поле заполнено\n"
                   "намного реже, чем в прошлой выгрузке (сайт изменил страницы)");
}

void ReuseConnectionsOption(CLI::App& command, CliRequest& request) {
  command.add_flag("--reuse-connections", request.reuseConnections,
                   "держать соединение с сайтом между страницами\n(быстрее для далёкого сайта)");
}

void AddRun(CLI::App& app, CliRequest& request) {
  CLI::App* run = app.add_subcommand("run", "выгрузить производителей выбранных рубрик");
  // CLI11 calls this once the subcommand has been parsed. It captures the request by reference, so
  // the request must stay in place until parsing ends.
  run->callback([&request] { request.command = CliCommand::Run; });
  run->add_flag("--test-export", request.testExport, "только первые 5 производителей");
  OutputOption(*run, request, kOutputHelp);
  NewOnlyOption(*run, request);
  run->add_flag("--skip-known", request.skipKnown,
                "не загружать карточки, записанные прошлыми выгрузками\n"
                "(в файле только новые; resume помнит этот выбор)");
  StrictOption(*run, request);
  ReuseConnectionsOption(*run, request);
  PassphraseFileOption(*run, request);
  // Bound to a vector, the positional takes one or more values: `run 3 5` gives the items "3" and
  // "5". They stay text because a name is accepted as well as a number.
  run->add_option("ITEM", request.items, "номер рубрики (команда categories) или её название")
      ->required()
      ->type_name("");
}

// Leaves out --test-export, --skip-known and ITEM, so those fields keep their defaults for this
// command.
void AddResume(CLI::App& app, CliRequest& request) {
  CLI::App* resume = app.add_subcommand("resume", "продолжить прерванную выгрузку");
  resume->callback([&request] { request.command = CliCommand::Resume; });
  OutputOption(*resume, request, kOutputHelp);
  NewOnlyOption(*resume, request);
  StrictOption(*resume, request);
  ReuseConnectionsOption(*resume, request);
  PassphraseFileOption(*resume, request);
}

void AddStoredRuns(CLI::App& app, CliRequest& request) {
  app.add_subcommand("runs", "показать сохранённые выгрузки")->callback([&request] {
    request.command = CliCommand::Runs;
  });
  CLI::App* exported = app.add_subcommand("export", "записать сохранённую выгрузку в файл");
  exported->callback([&request] { request.command = CliCommand::Export; });
  exported->add_option("RUN", request.runId, "номер выгрузки (команда runs)")
      ->required()
      ->type_name("");
  // The one command here for which the file must be named; a missing one reaches MissingText as
  // "--output".
  OutputOption(*exported, request, "файл результатов, .xlsx или .csv")->required();
}

constexpr const char* kChangesFooter =
    "Без --output строки изменений выводятся на стандартный вывод: первая строка —\n"
    "заголовок, поля через табуляцию; табуляция, перевод строки, возврат каретки и\n"
    "обратная косая черта в значениях записываются как \\t, \\n, \\r и \\\\.\n"
    "Код завершения 2: нет такой выгрузки, нет завершённых выгрузок или нет более ранней\n"
    "выгрузки тех же рубрик для сравнения; 1: не удалось записать файл.";

// A run's number as the changes command takes it: 1 or more (0 stands for "not given").
const CLI::Validator kRunNumber(
    [](const std::string& text) {
      // Accepts digits with at least one that is not zero: "12" passes, while "", "0", "000" and
      // "1a" are refused. The size is not judged here; a number too large for 64 bits fails later,
      // when CLI11 converts it.
      if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
          text.find_first_not_of('0') != std::string::npos)
        return std::string();
      // For a CLI11 validator an empty string means accepted and any other string is the error
      // message.
      return "номер выгрузки должен быть целым числом больше 0: " + text;
    },
    "");

void AddChanges(CLI::App& app, CliRequest& request) {
  CLI::App* changes = app.add_subcommand("changes", "показать, что изменилось между выгрузками");
  changes->callback([&request] { request.command = CliCommand::Changes; });
  // Replaces the footer the command took from the app, so its help explains status 2 in its own
  // terms instead of showing the general table.
  changes->footer(kChangesFooter);
  // Neither number is required: one that is left out keeps its field at 0, a value the validator
  // refuses when typed, so the two cases cannot be confused.
  changes
      ->add_option("RUN", request.runId,
                   "номер выгрузки (команда runs); по умолчанию последняя завершённая")
      ->check(kRunNumber)
      ->type_name("");
  changes
      ->add_option("--since", request.sinceRunId,
                   "с какой выгрузкой сравнить; по умолчанию с предыдущей\n"
                   "завершённой выгрузкой тех же рубрик")
      ->check(kRunNumber)
      ->type_name("RUN");
  OutputOption(*changes, request,
               "файл изменений: .xlsx (записи выгрузки и лист «Изменения»)\n"
               "или .csv (изменения)");
}

void AddForget(CLI::App& app, CliRequest& request) {
  CLI::App* forget = app.add_subcommand("forget", "удалить сохранённую выгрузку из хранилища");
  forget->callback([&request] { request.command = CliCommand::Forget; });
  forget->add_option("RUN", request.runId, "номер выгрузки (команда runs)")
      ->required()
      ->check(kRunNumber)
      ->type_name("");
}

// Kept by hand: a command added to or removed from the parser must be changed here too, or the
// error texts list the wrong names.
constexpr const char* kCommands =
    "categories, run, resume, runs, export, changes, forget, forget-passphrase";

std::string Quoted(const std::string& text) { return "«" + text + "»"; }

// The text after `prefix` in `message`, or none when it does not begin so.
std::optional<std::string> After(const std::string& message, std::string_view prefix) {
  if (!message.starts_with(prefix)) return std::nullopt;
  return message.substr(prefix.size());
}

// The first argument that is neither an option nor the value of --dir: the command as given.
std::optional<std::string> GivenCommand(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // The folder after --dir is skipped, so `--dir data foo` gives "foo". Written as `--dir=data`
    // it is a single argument beginning with a dash and is passed over by the next test.
    if (argument == "--dir") {
      ++i;
    } else if (!argument.starts_with("-")) {
      return argument;
    }
  }
  return std::nullopt;
}

std::string MissingText(const std::string& name, int argc, const char* const* argv) {
  // CLI11's name for a missing command. An unknown word also ends up here, because required parts
  // are checked before leftover arguments; GivenCommand then tells the two cases apart. So `foo`
  // is reported as an unknown command, and an empty command line as one without a command.
  if (name == "A subcommand") {
    if (const auto given = GivenCommand(argc, argv))
      return "неизвестная команда " + Quoted(*given) + "; команды: " + kCommands;
    return std::string("не указана команда; команды: ") + kCommands;
  }
  if (name == "ITEM") return "не указана рубрика (ITEM): её номер из команды categories или название";
  if (name == "RUN") return "не указан номер выгрузки (RUN): его показывает команда runs";
  if (name == "--output") return "не указан файл результатов (--output FILE)";
  return "не указан обязательный аргумент " + name;
}

// CLI11's English message in Russian.
std::string RussianText(const CLI::ParseError& error, int argc, const char* const* argv) {
  const std::string message = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // The text before this phrase is the name of what is missing: "RUN is required" gives "RUN".
    const std::size_t end = message.find(" is required");
    if (end != std::string::npos) return MissingText(message.substr(0, end), argc, argv);
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::size_t colon = message.find(": ");
    const std::string extras = colon == std::string::npos ? message : message.substr(colon + 2);
    // CLI11 joins the leftovers with spaces. Only the first is quoted, so "--foo bar" is reported
    // as «--foo»; with no space, the whole text is taken.
    if (extras.starts_with("-")) return "неизвестный параметр " + Quoted(extras.substr(0, extras.find(' ')));
    return "лишние аргументы: " + extras;
  }
  // Recognised by its text, not its type. "Could not convert: RUN = abc" leaves "RUN = abc", and
  // skipping the three characters of " = " gives "abc". A bad --since value does not begin with
  // RUN and gets the general text below.
  if (const auto conversion = After(message, "Could not convert: ")) {
    const std::size_t equals = conversion->find(" = ");
    if (equals != std::string::npos && conversion->starts_with("RUN"))
      return "номер выгрузки (RUN) должен быть числом: " + Quoted(conversion->substr(equals + 3));
    return "значение не подходит: " + *conversion;
  }
  // An option given without its value: "--dir: 1 required DIR missing" is cut at the colon to name
  // --dir.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    const std::size_t colon = message.find(':');
    if (colon != std::string::npos && message.find("missing") != std::string::npos)
      return "после " + message.substr(0, colon) + " нужно значение";
  }
  // The fallback keeps the library's message in parentheses. Refusals by kRunNumber come through
  // here, already in Russian.
  return "неверные аргументы (" + message + ")";
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err) {
  CliRequest request;
  CLI::App app("Выгрузка производителей с сайта каталога без окна: для запуска по расписанию.",
               "producer-scraper-cli");
  RussianLabels(app);
  // Must precede the options and subcommands: defaults apply to what is added afterwards, and a
  // subcommand takes them over when it is created.
  app.option_defaults()->group("Параметры");
  app.set_help_flag("-h,--help", "показать эту справку и выйти");
  app.set_version_flag("--version", "producer-scraper-cli " + std::string(ProgramVersion()),
                       "показать версию программы и выйти");
  app.footer(kFooter);
  // Exactly one command, which is why the commands can share fields such as runId and output.
  app.require_subcommand(1);
  // A subcommand passes options it does not know up to the app, so --dir also works after the
  // command, as in `runs --dir DIR`.
  app.fallthrough();
  app.add_option("--dir", request.dir, "папка с categories.txt, proxy.txt, выгрузками и логами")
      ->type_name("DIR");

  app.add_subcommand("categories", "показать номера, названия и адреса рубрик")
      ->callback([&request] { request.command = CliCommand::Categories; });
  AddRun(app, request);
  AddResume(app, request);
  AddStoredRuns(app, request);
  AddChanges(app, request);
  AddForget(app, request);
  app.add_subcommand("forget-passphrase", "забыть пароль к ключу в связке ключей")
      ->callback([&request] { request.command = CliCommand::ForgetPassphrase; });
  // The filter that accepts everything is needed: without one, CLI11 returns the subcommands
  // already parsed, and there are none yet. The loop has to follow the last added command.
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    command->group("Команды");
    command->get_help_ptr()->group("Параметры");
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 also reports --help and --version by throwing, with exit code 0; other parse errors
    // carry a nonzero code.
    if (error.get_exit_code() == 0) {
      app.exit(error, out, err);  // --help or --version
      return {std::nullopt, kExitAllLoaded};
    }
    err << "producer-scraper-cli: ошибка в командной строке: " << RussianText(error, argc, argv) << "\n"
        << "Справка: producer-scraper-cli --help\n";
    return {std::nullopt, kExitBadSetUp};
  }
  return {request, kExitAllLoaded};
}
