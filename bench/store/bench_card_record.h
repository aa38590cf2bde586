// The record the store benchmarks commit: about 900 bytes of Russian text, as a real card
// gives, with every field but the category path and the city unique to the card.
#pragma once

#include <string>

#include "scraper/producer_record.h"

inline std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

inline ProducerRecord CardRecord(int number) {
  const std::string n = std::to_string(number);
  return {"Продукты питания", "Молочная продукция", "Сыры и творог", "Московская область",
          "Сергиев Посад", "ООО «Агрофирма «Заря-" + n + "»",
          Repeated("Производим натуральные сыры, творог и сливочное масло. ", 4) + n,
          "Общество с ограниченной ответственностью «Заря-" + n + "»", "50" + n,
          "141300, Московская обл., г. Сергиев Посад, ул. Заводская, д. " + n, "+7 (496) 000-" + n,
          "+7 (900) 000-" + n, "zarya" + n + "@example.ru", "https://zarya" + n + ".example.ru",
          "https://127.0.0.1:1/producer/zarya-" + n};
}
