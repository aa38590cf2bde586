// The listing URLs queued in one run, in the order queued, with a membership test that
// ignores letter case (ASCII and Cyrillic). Used by the run thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class SeenUrlList {
 public:
  // Appends `url` even when it is already held (the selection may name a page twice).
  void Append(const std::string& url);
  // True when a URL equal to `url` apart from letter case has been appended.
  bool Contains(std::string_view url) const;
  std::size_t Count() const { return urls_.size(); }
  const std::vector<std::string>& Urls() const { return urls_; }

 private:
  std::vector<std::string> urls_;
  std::unordered_set<std::string> folded_;
};
