// Every text the application shell shows or logs on its own: message boxes of the
// start-up checks and of the category file, the no-selection message and the run
// control's log literals, the pass phrase prompt and why a start did not go ahead. UTF-8;
// the window shows them unchanged.
#pragma once

#include <string_view>

namespace messages {

// An interrupted run found at start (message box, caption kInterruptedRunCaption, the
// question of app/interrupted_run.h, buttons kYes and kNo, kYes the default).
inline constexpr std::string_view kInterruptedRunCaption = "Внимание!";
inline constexpr std::string_view kYes = "Да";
inline constexpr std::string_view kNo = "Нет";

// Start button with nothing selected (standard message dialog, OK only, no icon).
inline constexpr std::string_view kNoCategorySelected =
    "Ни одна рубрика не выбрана! Выберите одну или несколько рубрик!";

// Run control log literals; each follows a log time stamp directly.
inline constexpr std::string_view kPauseOn = ": Включаем паузу";
inline constexpr std::string_view kPauseOff = ": Отключаем паузу, продолжаем работу";
inline constexpr std::string_view kStopping = ": Останавливаем работу";

// The finished results file, each literal followed by its path.
inline constexpr std::string_view kResultsFile = ": Файл с результатами: ";
inline constexpr std::string_view kResultsNotOpened =
    ": Не удалось открыть файл с результатами, откройте его сами: ";

// categories.txt missing (message box, OK only, warning icon).
inline constexpr std::string_view kCategoryFileMissingCaption = "Архив распакован не полностью";
inline constexpr std::string_view kCategoryFileMissingText =
    "Программа не нашла файл с рубриками, Вам необходимо распаковать архив программы "
    "полностью, со всеми файлами";
// The same for an installed program (message box, OK only, warning icon): the text is
// followed by the folder where the file belongs.
inline constexpr std::string_view kCategoryFileNotInFolderCaption = "Не найден файл с рубриками";
inline constexpr std::string_view kCategoryFileNotInFolderText =
    "Программа не нашла файл с рубриками categories.txt. Положите его в папку ";

// categories.txt that is there but is not read (message box, OK only, error icon): each
// text is followed by the file's path.
inline constexpr std::string_view kCategoryFileNotRegular =
    "Файл с рубриками не является обычным файлом: ";
inline constexpr std::string_view kCategoryFileTooLarge = "Файл с рубриками больше 16 МБ: ";

// No home folder for an installed program's folders (shown as an error that ends the
// program).
inline constexpr std::string_view kNoHomeFolder =
    "Не удалось определить домашнюю папку пользователя: задайте HOME, XDG_CONFIG_HOME и "
    "XDG_DATA_HOME";

// Start-up checks (message box, caption kEnvironmentCaption, OK only, no icon). The
// lines of one message are joined by CR LF; every message ends with kExtractHint.
inline constexpr std::string_view kEnvironmentCaption = "Внимание!";
inline constexpr std::string_view kRunFromArchive = "Вы запустили программу изнутри архива!";
inline constexpr std::string_view kRunFromTempFolder = "Программа запущена из временной папки!";
inline constexpr std::string_view kRunFromTempFolderLikely =
    "Скорее всего, Вы запустили программу изнутри архива.";
inline constexpr std::string_view kTlsLibraryMissing =
    "Программа не обнаружила необходимые для работы файлы!";
inline constexpr std::string_view kTlsLibraryMissingLikely =
    "Вероятно, Вы запустили программу изнутри архива!";
inline constexpr std::string_view kExtractHint =
    "Для корректной работы программы извлеките файлы программы из архива в отдельную "
    "папку. Это можно сделать, кликнув правой кнопкой мыши на архиве и выбрав пункт "
    "меню \"Извлечь все\"";

// The pass phrase prompt (caption kEnvironmentCaption, buttons kOk and kCancel); the
// question is followed by the key file's path.
inline constexpr std::string_view kPassphraseQuestion = "Введите пароль к файлу ключа ";
inline constexpr std::string_view kPassphraseWrongQuestion =
    "Пароль не подошёл. Введите пароль к файлу ключа ";
inline constexpr std::string_view kRememberPassphrase = "Запомнить";
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kCancel = "Отмена";

// A start that did not go ahead, before any page was fetched: log literals, each
// followed by the path of the file it names.
inline constexpr std::string_view kNoRunCertificateMissing =
    ": Не найден файл сертификата, работа не начата: ";
inline constexpr std::string_view kNoRunCertificateUnreadable =
    ": Не удалось прочитать сертификат, работа не начата: ";
inline constexpr std::string_view kNoRunKeyMissing = ": Не найден файл ключа, работа не начата: ";
inline constexpr std::string_view kNoRunKeyUnreadable =
    ": Не удалось прочитать ключ, работа не начата: ";
inline constexpr std::string_view kNoRunKeyNotOfCertificate =
    ": Ключ не подходит к сертификату, работа не начата: ";
inline constexpr std::string_view kNoRunPassphraseMissing =
    ": Не задан пароль к ключу, работа не начата: ";
inline constexpr std::string_view kNoRunPassphraseWrong =
    ": Пароль к ключу не подошёл, работа не начата: ";
inline constexpr std::string_view kNoRunPassphraseCancelled =
    ": Пароль к ключу не введён, работа не начата: ";
inline constexpr std::string_view kNoRunPassphraseWrongThrice =
    ": Пароль к ключу не подошёл три раза, работа не начата: ";

// A start refused before the key is looked at: no site set (followed by the settings
// file's path and kNoRunNoSiteEnd), or a category on another site than the settings' (the
// literals around the category's label, its origin and the site's).
inline constexpr std::string_view kNoRunNoSite =
    ": Не задан адрес сайта, работа не начата: укажите его в «Настройки…», в файле ";
inline constexpr std::string_view kNoRunNoSiteEnd =
    " (base_url в разделе [site]) или в переменной PRODUCER_SCRAPER_BASE_URL";
inline constexpr std::string_view kNoRunOtherSite = ": Рубрика «";
inline constexpr std::string_view kNoRunOtherSiteOrigin = "» на другом сайте: ";
inline constexpr std::string_view kNoRunOtherSiteBase = ", а адрес сайта в настройках ";
inline constexpr std::string_view kNoRunOtherSiteEnd = "; работа не начата";

// The first start of a program without a site: the sentence above the settings dialog.
inline constexpr std::string_view kFirstStartSentence =
    "Укажите адрес сайта каталога и файлы сертификата: без адреса выгрузка не начнётся.";

// A pass phrase file that is not read: each text is followed by the file's path (and for
// kPassphraseFileNotOwnerOnly by its permissions, for kPassphraseFileNotOpened and
// kPassphraseFileUnreadable by the system's reason).
inline constexpr std::string_view kPassphraseFileNotOpened = "Не удалось открыть файл с паролем: ";
inline constexpr std::string_view kPassphraseFileUnreadable =
    "Не удалось прочитать файл с паролем: ";
inline constexpr std::string_view kPassphraseFileNotRegular =
    "Файл с паролем не является обычным файлом: ";
inline constexpr std::string_view kPassphraseFileOfAnotherUser =
    "Файл с паролем принадлежит другому пользователю: ";
inline constexpr std::string_view kPassphraseFileNotOwnerOnly =
    "Файл с паролем доступен не только владельцу, оставьте права только ему (chmod 600): ";
inline constexpr std::string_view kPassphraseFileTooLarge =
    "Файл с паролем больше 4096 байт: ";
inline constexpr std::string_view kPassphraseFileEmpty = "Файл с паролем пуст: ";

}  // namespace messages
