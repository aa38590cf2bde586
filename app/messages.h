// Every text the application shell shows or logs on its own: message boxes of the
// start-up checks and of the category file, the no-selection message and the run
// control's log literals. UTF-8; the window shows them unchanged.
#pragma once

#include <string_view>

namespace messages {

// Start button with nothing selected (standard message dialog, OK only, no icon).
inline constexpr std::string_view kNoCategorySelected =
    "Ни одна рубрика не выбрана! Выберите одну или несколько рубрик!";

// Run control log literals; each follows a log time stamp directly.
inline constexpr std::string_view kPauseOn = ": Включаем паузу";
inline constexpr std::string_view kPauseOff = ": Отключаем паузу, продолжаем работу";
inline constexpr std::string_view kStopping = ": Останавливаем работу";

// categories.txt missing (message box, OK only, warning icon).
inline constexpr std::string_view kCategoryFileMissingCaption = "Архив распакован не полностью";
inline constexpr std::string_view kCategoryFileMissingText =
    "Программа не нашла файл с рубриками, Вам необходимо распаковать архив программы "
    "полностью, со всеми файлами";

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

}  // namespace messages
