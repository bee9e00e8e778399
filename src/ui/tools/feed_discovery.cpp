/*
 * Finds the feeds a web page announces in its link tags and returns their titles and absolute
 * addresses in page order. DiscoverFeeds scans with regular expressions instead of an HTML parser,
 * filters each tag by its rel and type attributes, and resolves the address against the page's
 * own.
 */
#include "ui/tools/feed_discovery.h"

#include <QRegularExpression>
#include <QString>
#include <QTextDocumentFragment>
#include <QUrl>
#include <algorithm>

namespace lanternix::ui {
namespace {

// Written in lower case because IsFeedType lowers the type before comparing.
constexpr const char* kFeedTypes[] = {
    "application/rss+xml", "application/atom+xml", "application/rdf+xml", "application/feed+json", "application/json",
};

// Attribute values of one tag: quoted with " or ', or bare.
QString Attribute(const QString& tag, const QString& name) {
  static const QRegularExpression attribute(
      QStringLiteral(R"re((?:^|\s)([A-Za-z:-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
  for (auto it = attribute.globalMatch(tag); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    if (match.captured(1).compare(name, Qt::CaseInsensitive) != 0) continue;
    for (int group = 2; group <= 4; ++group) {
      // A group that took no part has start -1, while an empty quoted value has a real position.
      // So title="" returns an empty text at once.
      if (match.capturedStart(group) >= 0) return match.captured(group);
    }
  }
  return {};
}

// Entities such as &amp; inside attribute values.
QString Unescape(const QString& value) {
  return value.contains(QLatin1Char('&')) ? QTextDocumentFragment::fromHtml(value).toPlainText() : value;
}

bool IsFeedType(const QString& type) {
  // Parameters are cut off: "Application/RSS+XML; charset=utf-8" is compared as
  // "application/rss+xml".
  const QString plain = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
  return std::any_of(std::begin(kFeedTypes), std::end(kFeedTypes),
                     [&plain](const char* known) { return plain == QLatin1String(known); });
}

bool IsAlternate(const QString& rel) {
  // rel may hold several words, so "alternate home" counts as well.
  return rel.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
      .contains(QStringLiteral("alternate"), Qt::CaseInsensitive);
}

}  // namespace

std::vector<DiscoveredFeed> DiscoverFeeds(std::string_view page, std::string_view pageAddress) {
  static const QRegularExpression linkTag(QStringLiteral(R"(<link\b([^>]*)>)"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QString text = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
  const QUrl base(QString::fromUtf8(pageAddress.data(), static_cast<qsizetype>(pageAddress.size())));
  std::vector<DiscoveredFeed> feeds;
  for (auto it = linkTag.globalMatch(text); it.hasNext();) {
    const QString tag = it.next().captured(1);
    if (!IsAlternate(Attribute(tag, QStringLiteral("rel"))) || !IsFeedType(Attribute(tag, QStringLiteral("type")))) {
      continue;
    }
    const QString href = Unescape(Attribute(tag, QStringLiteral("href"))).trimmed();
    if (href.isEmpty()) continue;
    // A relative href such as "feed.xml" takes scheme, host and folder from the page address; an
    // absolute one stays as it is.
    const QUrl resolved = base.resolved(QUrl(href));
    const QString scheme = resolved.scheme().toLower();
    // Other schemes, such as mailto, are dropped.
    if (!resolved.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) continue;
    const std::string address = resolved.toString(QUrl::FullyEncoded).toStdString();
    const bool known = std::any_of(feeds.begin(), feeds.end(),
                                   [&address](const DiscoveredFeed& feed) { return feed.address == address; });
    // A repeated address is skipped, so the first tag's title is kept.
    if (known) continue;
    feeds.push_back({Unescape(Attribute(tag, QStringLiteral("title"))).toStdString(), address});
  }
  return feeds;
}

}  // namespace lanternix::ui
