// Speed of the text helpers on generated catalog markup: a ~100 KB listing page
// of Russian text with many tags, a 10 KB fragment with 1,000 tags, fragments dense with
// character references from 1 KB to 4 MB, and short table cells. Figures are bytes per
// second of input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "text/html_to_text.h"
#include "text/marker_extraction.h"
#include "text/utf8.h"

namespace {

const char* const kNames[] = {"ООО «Ромашка»", "ИП Иванов&nbsp;И.&nbsp;И.", "АО &quot;Север&quot;",
                              "Крестьянское хозяйство «Ёлочка»"};

std::string ProducerCard(int i) {
  return "<div class=\"producer-card\">\n  <a class=\"title\" href=\"/producers/" +
         std::to_string(i) + "/\">" + kNames[i % 4] +
         "</a>\n  <p class=\"region\">Московская область, г.&nbsp;Подольск</p>\n"
         "  <p>Производство молочной продукции &mdash; сыры, творог, масло.<br>Доставка "
         "по&nbsp;России.</p>\n</div>\n";
}

std::string ListingPage(std::size_t targetBytes) {
  std::string page = "<html><head><title>Каталог производителей</title></head><body>\n";
  for (int i = 0; page.size() < targetBytes; ++i) page += ProducerCard(i);
  page += "<div class=\"pagination\"><a href=\"/catalog/?page=2\">Следующая</a></div>\n"
          "</body></html>\n";
  return page;
}

const std::string& Page() {
  static const std::string page = ListingPage(100 * 1024);
  return page;
}

// Counts `input` once per iteration as the bytes processed.
void SetBytes(benchmark::State& state, const std::string& input) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

std::string FragmentWithTags(int tags) {
  std::string fragment;
  for (int i = 0; i < tags / 2; ++i) fragment += "<b>Сыр&nbsp;" + std::to_string(i % 10) + "</b>";
  return fragment;
}

void ExtractBetweenMarkerAbsent(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExtractBetween(page, "<div class=\"no-such-block\">", "", "</div>"));
  }
  SetBytes(state, page);
}
BENCHMARK(ExtractBetweenMarkerAbsent);

void ExtractBetweenMarkerNearEnd(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExtractBetween(page, "<div class=\"pagination\">", "href=\"", "\""));
  }
  SetBytes(state, page);
}
BENCHMARK(ExtractBetweenMarkerNearEnd);

void LastPosMarkerAbsent(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(LastPos("\">Предыдущая", page, 2147483647));
  }
  SetBytes(state, page);
}
BENCHMARK(LastPosMarkerAbsent);

void LastPosMarkerNearStart(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(LastPos("<title>", page, 2147483647));
  }
  SetBytes(state, page);
}
BENCHMARK(LastPosMarkerNearStart);

void ExtractBetweenBackwardPagination(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExtractBetweenBackward(page, "\">Следующая", "", "\""));
  }
  // The anchor sits near the end, so only the time per call says anything here.
}
BENCHMARK(ExtractBetweenBackwardPagination);

void HtmlToText10KbWith1000Tags(benchmark::State& state) {
  const std::string fragment = FragmentWithTags(1000);
  for (auto _ : state) benchmark::DoNotOptimize(HtmlToText(fragment));
  SetBytes(state, fragment);
  state.counters["fragment_bytes"] = static_cast<double>(fragment.size());
}
BENCHMARK(HtmlToText10KbWith1000Tags);

void HtmlToTextShortCell(benchmark::State& state) {
  const std::string cell =
      "\n  <a href=\"tel:+74951234567\">+7&nbsp;(495)&nbsp;123-45-67</a><br>\n"
      "  <span>Отдел продаж &laquo;Север&raquo;</span>\n";
  for (auto _ : state) benchmark::DoNotOptimize(HtmlToText(cell));
  SetBytes(state, cell);
}
BENCHMARK(HtmlToTextShortCell);

// Fragments of N bytes dense with references, named (plain results and the
// library's), numeric, and ones that name nothing: the time per byte stays flat as N
// grows (the complexity fit reports it).
std::string FragmentWithReferences(std::size_t bytes) {
  const char* const pieces[] = {"&nbsp;", "&copy;", "&#x41;", "&#1046;", "&unknown;", "&amp",
                                "<b>", "Сыр", "&amp;lt;", "&#99999999;"};
  std::string fragment;
  for (std::size_t i = 0; fragment.size() < bytes; ++i) fragment += pieces[i % std::size(pieces)];
  return fragment;
}

void HtmlToTextReferences(benchmark::State& state) {
  const std::string fragment = FragmentWithReferences(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(HtmlToText(fragment));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fragment.size()));
  state.SetComplexityN(static_cast<std::int64_t>(fragment.size()));
}
BENCHMARK(HtmlToTextReferences)->RangeMultiplier(8)->Range(1 << 10, 1 << 22)->Complexity();

void ReplaceAllOnPage(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceAll(page, "&nbsp;", " "));
  SetBytes(state, page);
}
BENCHMARK(ReplaceAllOnPage);

void ReplaceInvalidUtf8WellFormedPage(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceInvalidUtf8(page));
  SetBytes(state, page);
}
BENCHMARK(ReplaceInvalidUtf8WellFormedPage);

}  // namespace
