// Sample runs, records, card lines and fixed moments for the results store's tests and
// their driver process.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "scraper/run_journal.h"

namespace store_test {

// A moment `seconds` after a fixed day, whole milliseconds as the store keeps them.
inline JournalTime At(int seconds) {
  return JournalTime(std::chrono::seconds(1'700'000'000 + seconds));
}

inline RunStart SampleStart(int seconds = 0) {
  return {{"https://127.0.0.1:1/producers/milk", "https://127.0.0.1:1/producers/bread"},
          true,
          "https://127.0.0.1:1",
          At(seconds),
          false,
          "/srv/exports/weekly.xlsx"};
}

inline std::string CardUrl(int number) {
  return "https://127.0.0.1:1/producer/" + std::to_string(number);
}

// Every field differs from every other, so a column swap shows.
inline ProducerRecord SampleRecord(int number) {
  const std::string n = std::to_string(number);
  return {"Раздел " + n,  "Подраздел " + n, "Подраздел-2 " + n, "Регион " + n,
          "Город " + n,   "ООО «Заря-" + n + "»", "Сыры и творог " + n, "Общество " + n,
          "77" + n,       "ул. Заводская, " + n,  "+7 000 " + n,     "+7 001 " + n,
          n + "@example.ru", "https://zarya" + n + ".example", CardUrl(number)};
}

inline std::vector<std::string> CardUrls(int count) {
  std::vector<std::string> urls;
  for (int i = 0; i < count; ++i) urls.push_back(CardUrl(i));
  return urls;
}

inline std::string CardLine(int number) { return "01.01.2024 10:00:00: " + CardUrl(number) + ": успешно"; }

}  // namespace store_test
