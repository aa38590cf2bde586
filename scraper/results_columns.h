// The columns of the results, whatever file holds them: the header row's texts in column
// order, and the columns that hold text only (the taxpayer number, the phone and the
// WhatsApp number keep their leading zeros).
#pragma once

#include <array>

#include "scraper/producer_record.h"

inline constexpr std::array<const char*, ProducerRecord::kColumnCount> kResultsHeaders = {
    "Раздел",   "Подраздел", "Подраздел2", "Регион",   "Город",
    "Название", "Описание",  "Юридическое лицо", "ИНН", "Адрес",
    "Телефон",  "Whatsapp",  "Емайл",      "Сайт",     "Карточка на сайте"};

// Zero-based indexes of the columns that hold text only (I, K, L).
inline constexpr std::array<int, 3> kTextColumns = {8, 10, 11};
