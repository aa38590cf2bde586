// A results workbook of the producers that are new: a record whose card URL an ended run
// of the results store has recorded is left out of the file (the run still fetches and
// stores every card, so the store stays complete). When the store cannot tell, the record
// is written, so that nothing new is lost, and the log says so once. At its end, with
// cards parsed, the log says how many of the records were new.
//
// Threads, ownership and errors as the workbook it wraps: one thread at a time; the object
// owns that workbook and shares the store's question.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "scraper/results_workbook.h"

// Whether no ended run recorded `cardUrl`; none when the store cannot tell (the reason).
struct Novelty {
  bool isNew = true;
  std::optional<std::string> unknownBecause;
};
using NoveltyQuestion = std::function<Novelty(const std::string& cardUrl)>;

class NewOnlyWorkbook final : public ResultsWorkbook {
 public:
  NewOnlyWorkbook(std::unique_ptr<ResultsWorkbook> written, NoveltyQuestion isNew, WorkbookLog log);

  void Open() override { written_->Open(); }
  void WriteRow(const ProducerRecord& record) override;
  void WriteChanges(const ChangeReport& report) override { written_->WriteChanges(report); }
  std::filesystem::path Finish(bool AnyCardParsed) override;

 private:
  std::unique_ptr<ResultsWorkbook> written_;
  NoveltyQuestion isNew_;
  WorkbookLog log_;
  int offered_ = 0;
  int writtenRows_ = 0;
  bool unknownLogged_ = false;
};
