/*
 * Checks the path of a manifest to disk and back: SaveEncodedXml prints and encodes a TinyXML
 * document into a file, and OpenManifest decodes and parses it again. The tests look at the file
 * as well as the result, because a file with unusable contents is deleted while it is being
 * opened, and a document too long to save removes what was stored under that name. Each test works
 * in the folder its fixture provides.
 */
#include "updater/lib/codec/encoded_xml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "test_folder.h"
#include "updater/lib/codec/text_codec.h"

namespace yfb {
namespace {

namespace fs = std::filesystem;

class EncodedXmlTest : public lanternix::testing::FolderTest {
 protected:
  std::string File(const std::string& name) const { return (folder_ / name).string(); }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next call opens it.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(EncodedXmlTest, SavedDocumentIsOneEncodedLineAndLoadsBack) {
  TiXmlDocument document;
  document.Parse("<YFB version=\"1.0.0.1\" description=\"新版本\"><AddFile source=\"http://h\"/></YFB>");
  const std::string path = File("m.yfb");
  ASSERT_TRUE(SaveEncodedXml(document, path));
  const std::string stored = Read(path);
  EXPECT_EQ(stored[0], 'C');
  EXPECT_EQ(stored.find('\n'), std::string::npos);

  const auto loaded = OpenManifest(path);
  ASSERT_TRUE(loaded);
  EXPECT_STREQ(loaded->RootElement()->Attribute("version"), "1.0.0.1");
  EXPECT_STREQ(loaded->RootElement()->Attribute("description"), "新版本");
}

TEST_F(EncodedXmlTest, UnreadableManifestsAreDeletedButEmptyOnesKept) {
  std::vector<char> encoded(256);
  const auto encode = [&](const char* text) {
    // The fixed time gives the same key character on every run.
    EncodeTextAt(text, encoded.data(), 256, 1700000000);
    return std::string(encoded.data());
  };
  const std::string good = encode("<YFB version=\"1\"/>");
  // The three damaged texts fail at different stages: no encoding at all, an encoded text cut by
  // three characters, and a sound encoding around broken XML.
  const struct {
    const char* name;
    std::string contents;
    bool kept;
  } cases[] = {
      {"plain xml", "<YFB version=\"1\"/>", false},
      {"bad checksum", good.substr(0, good.size() - 3), false},
      {"encoded but not xml", encode("<YFB version="), false},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File("m.yfb");
    Write(path, c.contents);
    // The result is null for the empty file too; only the file's survival tells the cases apart.
    EXPECT_EQ(OpenManifest(path), nullptr);
    EXPECT_EQ(fs::exists(path), c.kept);
  }
  EXPECT_EQ(OpenManifest(File("missing.yfb")), nullptr);
}

TEST_F(EncodedXmlTest, DocumentBeyondTheSaveLimitDeletesTheFile) {
  const std::string path = File("m.yfb");
  Write(path, "old");
  TiXmlDocument document;
  TiXmlElement root("YFB");
  document.InsertEndChild(root);
  // The attribute itself adds five characters, a space, d, = and two quotes, so taking off 8
  // leaves the printed document three below the limit.
  const std::string fits = std::string(kMaxSavedXml - PrintDocument(document).size() - 8, 'x');
  document.RootElement()->SetAttribute("d", fits);
  ASSERT_LE(PrintDocument(document).size(), kMaxSavedXml);
  ASSERT_TRUE(SaveEncodedXml(document, path));
  EXPECT_TRUE(OpenManifest(path));

  // 200 more characters go well past those three, and the good file saved just above has to
  // disappear.
  document.RootElement()->SetAttribute("d", fits + std::string(200, 'y'));
  SaveEncodedXml(document, path);
  EXPECT_FALSE(fs::exists(path));
}

// Manifests are outside input: a nesting deeper than any real file is refused
// as damaged (the codec's length limit keeps it from reaching TinyXML's stack
// limit here, but the rule is the same for every XML text we read), and a text
// that ends inside a UTF-8 character is read within its buffer (run under
// Valgrind or ASan to see it).
TEST_F(EncodedXmlTest, HostileManifestTextsAreRefusedWithoutCrashing) {
  // The outer YFB element counts as a level, so nested(255) is 256 deep.
  const auto nested = [](int levels) {
    std::string xml = "<YFB>";
    for (int level = 0; level < levels; ++level) xml += "<a>";
    for (int level = 0; level < levels; ++level) xml += "</a>";
    return xml + "</YFB>";
  };
  const struct {
    const char* name;
    std::string xml;
    bool loads;
  } cases[] = {
      {"2000 levels", nested(2000), false},
      {"256 levels", nested(255), true},
      {"2000 levels inside a quoted document type", "<!DOCTYPE x \"...>" + nested(2000) + "...\" [ <!ELEMENT x ANY> ]>",
       false},
      {"ends inside a character", "<?xml version=\"1.0\" encoding=\"utf-8\"?><tree><favorite><name>\xF0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* error = nullptr;
    const std::string encoded = EncodeToString(c.xml, &error);
    // Encoding has to succeed first, so that a refusal below comes from OpenManifest. The 2000
    // levels take 14011 characters, which the codec still accepts.
    ASSERT_EQ(error, nullptr);
    const std::string path = File("m.yfb");
    Write(path, encoded);
    EXPECT_EQ(OpenManifest(path) != nullptr, c.loads);
    EXPECT_EQ(fs::exists(path), c.loads);
  }
}

}  // namespace
}  // namespace yfb
