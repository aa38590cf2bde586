// The categories command, and the checks of the program's place and category file that
// the commands share.
#include <iostream>

#include "cli/cli_commands.h"

namespace {

// A message box's text as lines of a terminal.
std::string Lines(std::string text) {
  // Each search starts again from the beginning, so a pair formed by a replacement is replaced
  // too: "\r\r\n" becomes "\r\n", then "\n". A lone "\r" stays.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

}  // namespace

bool PlaceAccepted(const CliContext& context) {
  const std::optional<SessionNotice> refusal = context.session.PlaceRefusal();
  if (refusal) context.output.Note(Lines(refusal->text));
  return !refusal;
}

std::optional<std::vector<CategoryEntry>> ReadCategories(const CliContext& context) {
  CategoryList list = context.session.ReadCategories();
  if (list.loaded) return std::move(list.entries);
  if (list.notice && !list.notice->detail.empty()) {
    context.output.Note(list.notice->detail);  // something else is there: say what
  } else if (list.notice) {
    std::string text = Lines(list.notice->text);
    if (!list.notice->caption.empty()) text = list.notice->caption + ": " + text;
    if (!list.notice->file.empty()) text += " («" + list.notice->file.string() + "»)";
    context.output.Note(text);
  }
  return std::nullopt;
}

int CategoriesCommand(const CliContext& context) {
  if (!PlaceAccepted(context)) return kExitBadSetUp;
  const std::optional<std::vector<CategoryEntry>> entries = ReadCategories(context);
  if (!entries) return kExitBadSetUp;
  // Rows are numbered from 0 in the order of the entries; an empty list prints nothing and still
  // returns kExitAllLoaded.
  for (std::size_t i = 0; i < entries->size(); ++i)
    std::cout << i << '\t' << (*entries)[i].label << '\t' << (*entries)[i].listingUrl << '\n';
  std::cout.flush();
  return kExitAllLoaded;
}
