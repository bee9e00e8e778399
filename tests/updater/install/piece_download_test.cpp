/*
 * Checks package downloads at three levels. First come the address and length worked out for a
 * piece from its PackageJob, then DownloadToFile writing one answer at its offset, then
 * DownloadPiece, which joins the two and demands a full piece. The download tests use a fresh
 * PieceServer and folder for each test: a body is published, fetched through the server's address,
 * and both the returned byte count and the file on disk are compared. A return of 0 stands for a
 * refused or failed download.
 */
#include "updater/lib/install/piece_download.h"

#include <gtest/gtest.h>

#include "install_test_support.h"
#include "piece_server.h"

namespace yfb {
namespace {

using testing::PieceServer;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// The address parts are fixed, so a whole package resolves to serverFolder + name + "." + type and
// a split one adds the piece number.
PackageJob Package(std::uint32_t size, std::uint32_t count, std::uint32_t maxSize) {
  PackageJob package;
  package.name = "rss";
  package.type = "cab";
  package.serverFolder = "http://host/pkg/";
  package.size = size;
  package.patchCount = count;
  package.patchMaxSize = maxSize;
  return package;
}

TEST(PieceLayout, AddressesAndLengthsOfSplitAndWholePackages) {
  // With 2500 bytes in three pieces of at most 1000, piece 2 gets 2500 - 2 * 1000 = 500 bytes.
  // With 3000 bytes the remainder is zero, yet the last piece must be 1000 long, not 0. The piece
  // number is added only when there is more than one piece and the maximum size is nonzero and
  // below the package size.
  struct Case {
    const char* what;
    PackageJob package;
    std::uint32_t piece;
    std::string address;
    std::uint64_t length;
  } cases[] = {
      {"first of three", Package(2500, 3, 1000), 0, "http://host/pkg/rss.cab0", 1000},
      {"last takes the rest", Package(2500, 3, 1000), 2, "http://host/pkg/rss.cab2", 500},
      {"exact multiple: last is full", Package(3000, 3, 1000), 2, "http://host/pkg/rss.cab2", 1000},
      {"whole file, max size 0", Package(2500, 1, 0), 0, "http://host/pkg/rss.cab", 2500},
      {"max size not below size", Package(2500, 3, 2500), 0, "http://host/pkg/rss.cab", 2500},
      {"one piece only", Package(2500, 1, 1000), 0, "http://host/pkg/rss.cab", 2500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PieceAddress(c.package, c.piece), c.address);
    EXPECT_EQ(PieceLength(c.package, c.piece), c.length);
  }
}

// 1 MiB, larger than the bodies served in the tests that pass it, so the bound does not decide
// their results.
constexpr std::uint64_t kAnyLength = 1 << 20;

class DownloadToFileTest : public ::testing::Test {
 protected:
  PieceServer server;
  TempFolder folder;
  // Built from folder, so it must stay declared after it: members are initialised in declaration
  // order.
  std::filesystem::path file = folder.path() / "rss.cab";
};

TEST_F(DownloadToFileTest, WritesEachPieceAtItsOffsetInTheExistingFile) {
  // The offset is piece size times piece number, here 4 * 1 and 4 * 0. The pieces arrive in
  // reverse order, and the two dots left at the end show that writing a piece does not truncate
  // the file.
  WriteFile(file, std::string(10, '.'));
  server.Publish("/p1", "BBBB");
  server.Publish("/p0", "AAAA");
  EXPECT_EQ(DownloadToFile(server.Url("/p1"), file, kPackageAgent, 4, 1, kAnyLength), 4u);
  EXPECT_EQ(DownloadToFile(server.Url("/p0"), file, kPackageAgent, 4, 0, kAnyLength), 4u);
  EXPECT_EQ(ReadFile(file), "AAAABBBB..");
}

TEST_F(DownloadToFileTest, MissingFileIsCreatedAndThePieceStillLandsAtItsOffset) {
  server.Publish("/p2", "CC");
  // Offset 4 * 2 = 8, so the eight bytes before the piece read back as zeros.
  EXPECT_EQ(DownloadToFile(server.Url("/p2"), file, kPackageAgent, 4, 2, kAnyLength), 2u);
  EXPECT_EQ(ReadFile(file), std::string(8, '\0') + "CC");
}

TEST_F(DownloadToFileTest, WholeFileDownloadReplacesTheOldContent) {
  // Longer than the new body on purpose: without truncation, 2000 old bytes would remain at the
  // end.
  WriteFile(file, std::string(5000, 'x'));
  const std::string body = testing::PatternBytes(3000, 1);
  server.Publish("/whole", body);
  EXPECT_EQ(DownloadToFile(server.Url("/whole"), file, "", 0, 0, kAnyLength), body.size());
  EXPECT_EQ(ReadFile(file), body);
}

TEST_F(DownloadToFileTest, RefusedAnswersWriteNothing) {
  server.Publish("/long", "123456789");
  server.PublishChunked("/chunked", "1234");
  server.Publish("/failing", "1234");
  server.FailNext("/failing");
  struct Case {
    const char* what;
    const char* path;
  } cases[] = {
      {"status 404", "/absent"},
      {"status 500", "/failing"},
      {"no content length", "/chunked"},
      {"longer than the piece size", "/long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewritten for each case, so a file damaged by one answer cannot affect the next check.
    WriteFile(file, "........");
    EXPECT_EQ(DownloadToFile(server.Url(c.path), file, kPackageAgent, 4, 1, kAnyLength), 0u);
    EXPECT_EQ(ReadFile(file), "........");
  }
}

// The bound holds whether the server declares the length honestly or not: an
// answer above it is refused before the file is touched.
TEST_F(DownloadToFileTest, BodiesAboveTheBoundAreRefusedBeforeAnythingIsWritten) {
  server.Publish("/big", std::string(5000, 'b'));
  struct Case {
    const char* what;
    std::uint32_t pieceSize;
    std::uint64_t bound;
    std::uint64_t written;
  } cases[] = {
      {"whole file above the bound", 0, 4999, 0},
      {"piece above the bound", 8000, 1000, 0},
      {"whole file at the bound", 0, 5000, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting without a file lets its mere existence show whether a refused answer got as far as
    // opening it.
    std::filesystem::remove(file);
    EXPECT_EQ(DownloadToFile(server.Url("/big"), file, kPackageAgent, c.pieceSize, 0, c.bound), c.written);
    EXPECT_EQ(std::filesystem::exists(file), c.written > 0);
  }
}

TEST_F(DownloadToFileTest, DeadServerGivesNothing) {
  EXPECT_EQ(DownloadToFile("http://127.0.0.1:1/x", file, "", 0, 0, kAnyLength), 0u);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DownloadToFileTest, ShortPieceIsWrittenButDoesNotCount) {
  PackageJob package = Package(2500, 3, 1000);
  package.serverFolder = server.Url("/pkg/");
  server.Publish("/pkg/rss.cab1", std::string(600, 'b'));
  WriteFile(file, std::string(2500, '\0'));
  // Piece 1 belongs at offset 1000 and must be 1000 bytes long. The 600 bytes received are written
  // there, but the result is false, so the caller can fetch the piece again over them.
  EXPECT_FALSE(DownloadPiece(package, file, 1));
  EXPECT_EQ(ReadFile(file).substr(1000, 600), std::string(600, 'b'));
  server.Publish("/pkg/rss.cab1", std::string(1000, 'b'));
  EXPECT_TRUE(DownloadPiece(package, file, 1));
}

}  // namespace
}  // namespace yfb
