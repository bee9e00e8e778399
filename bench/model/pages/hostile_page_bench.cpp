// The page build of a 500-item channel whose descriptions are hostile (aim:
// 300 ms), and the refusal of a 180 KB favorite.xml whose nesting hides behind
// a document type. Run: bench/bench_hostile_pages
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/favorites_file.h"
#include "model/newspaper_page.h"
#include "model/rss_doc.h"

namespace {

namespace fs = std::filesystem;
using lanternix::model::PaperRow;
using lanternix::model::RssItem;

// Builds worst-case input in memory and times two readers of it, the newspaper page builder and
// the favorites loader. The page benchmark deals four kinds of broken markup out to the items in
// turn and passes the builder rows that point at those items. The favorites benchmark writes one
// file, loads it in each pass and then removes it.
constexpr int kItems = 500;

// Appends whole pieces, so the result can run past the size asked for: a 44-byte piece and 60000
// give 1,364 copies, 60,016 bytes. An empty piece would never end the loop.
std::string Repeat(std::string_view piece, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

// About 60 KB each: <div> repeated, deep nesting of mixed tags, unclosed
// formatting and table tags, and formatting reopened by every block.
std::vector<std::string> HostileDescriptions() {
  std::string reopened;
  // The changing id keeps the open <b> elements distinct, so HTML's limit of three identical
  // formatting elements does not reduce them.
  for (int i = 0; reopened.size() < 60000; ++i) reopened += "<div><b id=" + std::to_string(i) + "></div>";
  return {Repeat("<div>", 60000), Repeat("<span><em><section><font><ul><li><table><td>", 60000),
          Repeat("<b><i><u><p><table><tr><td><a href=x>", 60000), reopened};
}

std::string ReadSource(const std::string& path) {
  // The path starts at the source folder fixed at build time, so the working directory does not
  // matter. A file that cannot be opened gives an empty string.
  std::ifstream in(std::string(LANTERNIX_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void BM_HostileChannelPage(benchmark::State& state) {
  const std::vector<std::string> hostile = HostileDescriptions();
  // Sized in full before the rows are made, because they keep pointers to the items and a growing
  // vector would move them.
  std::vector<RssItem> items(kItems);
  std::vector<PaperRow> rows;
  for (int i = 0; i < kItems; ++i) {
    items[i].title = "Item " + std::to_string(i);
    items[i].link = "http://127.0.0.1/item" + std::to_string(i);
    items[i].description = hostile[static_cast<std::size_t>(i) % hostile.size()] + "text";
    rows.push_back({0xFFFF0000u | static_cast<std::uint32_t>(i), &items[i]});
  }
  const std::string pageTemplate = ReadSource("resources/paper/180.html");
  lanternix::model::PaperRequest request;
  request.pageTitle = "Hostile channel";
  request.maxItems = kItems;
  request.nonce = "0123456789abcdef0123456789abcdef";
  request.script = "var scrollRead = 0;\n" + ReadSource("resources/paper/paper.js");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto page = lanternix::model::BuildPaperText(pageTemplate, request, rows);
    bytes = page ? page->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HostileChannelPage)->Unit(benchmark::kMillisecond);

void BM_RefuseDeepFavoritesBehindADocumentType(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / "bench-hostile-favorite.xml";
  // The quote opened here closes only after the tree, so the nested folders lie inside a quoted
  // string of the document type.
  std::string text = "<!DOCTYPE x \"...>";
  std::string open, close;
  // Each level adds 17 + 9 bytes to the 17 of the opening, so the loop stops after 7,089 levels.
  while (text.size() + open.size() + close.size() < 180 * 1024) {
    open += "<folder name=\"g\">";
    close += "</folder>";
  }
  text += "<tree>" + open + close + "</tree>...\" [ <!ELEMENT x ANY> ]>";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // first load.
  std::ofstream(file, std::ios::binary) << text;
  for (auto _ : state) {
    lanternix::model::FavoriteList list;
    benchmark::DoNotOptimize(lanternix::model::LoadFavorites(list, file));
  }
  state.counters["file_bytes"] = static_cast<double>(text.size());
  fs::remove(file);
}
BENCHMARK(BM_RefuseDeepFavoritesBehindADocumentType)->Unit(benchmark::kMicrosecond);

}  // namespace
