// One producer as one results row: fifteen texts in column order.
#pragma once

#include <array>
#include <string>

struct ProducerRecord {
  static constexpr int kColumnCount = 15;

  std::string section;
  std::string subsection;
  std::string subsection2;
  std::string region;
  std::string city;
  std::string name;
  std::string description;
  std::string legalEntity;
  std::string inn;
  std::string address;
  std::string phone;
  std::string whatsapp;
  std::string email;
  std::string website;
  std::string cardUrl;

  // The fields in column order (column 1 first).
  std::array<const std::string*, kColumnCount> Columns() const {
    return {&section, &subsection, &subsection2, &region, &city, &name, &description, &legalEntity,
            &inn, &address, &phone, &whatsapp, &email, &website, &cardUrl};
  }

  bool operator==(const ProducerRecord&) const = default;
};
