/*
 * Runs the add-channel wizard and turns its result into a stored channel. The context for the
 * wizard comes from the settings and the selected group; after acceptance the fetched document is
 * saved, a record is appended to the channel list and the list is saved. Separately, the number of
 * waiting addresses is kept as a property on the owner widget, so that it reaches both wizards
 * already open and those created later.
 */
#include "ui/tools/add_channel_wizard.h"

#include <QToolButton>
#include <algorithm>

#include "ui/infra/code_page_text.h"

namespace lanternix::ui {
namespace {

constexpr char kWaitingProperty[] = "lanternixWaitingAddresses";

// The count sits in the button row, left of the wizard's own buttons, as a
// plain text that takes no focus and does nothing when clicked; the row
// leaves it out while nothing waits.
void SetWaitingText(CNewChSheet& sheet, std::size_t count) {
  // The button is found again by its object name, so repeated calls update one button. It is
  // created only when there is a first count to show.
  auto* text = sheet.findChild<QToolButton*>(QStringLiteral("WaitingAddresses"));
  if (!text && count == 0) return;
  if (!text) {
    text = new QToolButton(&sheet);
    text->setObjectName(QStringLiteral("WaitingAddresses"));
    text->setAutoRaise(true);
    text->setFocusPolicy(Qt::NoFocus);
    text->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sheet.setButton(QWizard::CustomButton1, text);
  }
  QList<QWizard::WizardButton> row{QWizard::Stretch,      QWizard::BackButton,   QWizard::NextButton,
                                   QWizard::CommitButton, QWizard::FinishButton, QWizard::CancelButton};
  // Placed before the stretch, which pushes the other buttons to the right.
  if (count != 0) row.prepend(QWizard::CustomButton1);
  sheet.setButtonText(QWizard::CustomButton1, QStringLiteral("%1 个地址等待添加").arg(count));
  sheet.setOption(QWizard::HaveCustomButton1, count != 0);
  sheet.setButtonLayout(row);
  text->setVisible(count != 0);
}

constexpr std::string_view kTopLevelText = "(\xB8\xF9\xC4\xBF\xC2\xBC)";  // (根目录)

// The group of the new channel, made when the text names none chosen.
model::NodeId ChooseParent(const NewChannelValues& values, model::ChannelList& list) {
  // The chosen node counts only while its label still equals the text. If "News" was chosen and
  // the text then changed to "Sports", the node is ignored and a group "Sports" is added at top
  // level.
  if (list.IsGroup(values.groupNode) && list.Label(values.groupNode) == values.groupText) return values.groupNode;
  if (values.groupText.empty() || values.groupText == kTopLevelText) return model::kTopLevel;
  return list.AddGroup(values.groupText, true, model::kTopLevel);
}

}  // namespace

NewChannelContext NewChannelContextFor(const model::ChannelList& list, model::NodeId selectedGroup,
                                       const app::AppSettings& settings, const fetch::HttpFetcher& fetcher,
                                       Prompts prompts) {
  NewChannelContext context;
  // The context keeps pointers to the fetcher and the list, so both must outlive it.
  context.fetcher = &fetcher;
  context.channels = &list;
  context.prompts = std::move(prompts);
  context.TTU = settings.TTU;
  context.MaxSave = settings.MaxSave;
  // With no group selected, the initial group fields keep their defaults.
  if (list.IsGroup(selectedGroup)) {
    context.initialGroup = selectedGroup;
    context.initialGroupText = list.Label(selectedGroup);
  }
  return context;
}

model::NodeId FinishAddChannel(CNewChSheet& sheet, app::ReadingSession& session, model::DataFileLocks& dataFileLock) {
  const NewChannelValues& values = sheet.values();
  model::RssDoc& doc = sheet.fetchedDoc();
  doc.address = values.address;
  // Address and limit are put into the document before it is written, so the save sees both.
  doc.SetMaxItems(values.MaxNewsNum);
  doc.SaveDocument(dataFileLock);

  model::ChannelInfo record;
  record.name = values.name;
  record.link = values.address;
  // The list must not count more items than the channel may keep: 50 fetched with a maximum of 30
  // gives 30, and 12 fetched gives 12.
  const int kept = std::min(values.itemCount, values.MaxNewsNum);
  record.TTU = values.TTU;
  record.MaxNewsNum = values.MaxNewsNum;

  model::ChannelList& list = session.channels();
  const model::NodeId parent = ChooseParent(values, list);
  const model::NodeId node = list.AppendChannel(record, parent);
  list.SetCounts(list.Payload(node), kept, kept);
  // The top level is not a group that could be opened.
  if (parent != model::kTopLevel) list.SetOpen(parent, true);
  // Saved last, so that the new record, its counts and the opened group are all in place.
  session.SaveChannels();
  return node;
}

void ShowWaitingAddresses(QWidget* owner, std::size_t count) {
  if (!owner) return;
  owner->setProperty(kWaitingProperty, static_cast<qulonglong>(count));
  for (CNewChSheet* sheet : owner->findChildren<CNewChSheet*>()) SetWaitingText(*sheet, count);
}

bool AddChannelWizardOpen(const QWidget* owner) {
  if (!owner) return false;
  // Searches all descendants of the owner; a sheet that exists but is not shown does not count as
  // open.
  for (const CNewChSheet* sheet : owner->findChildren<CNewChSheet*>())
    if (sheet->isVisible()) return true;
  return false;
}

bool AddChannelWizard(QWidget* owner, app::ReadingSession& session, model::NodeId selectedGroup,
                      const fetch::HttpFetcher& fetcher, const std::string& address, Prompts prompts) {
  app::AppContext& context = session.context();
  CNewChSheet sheet(
      owner, NewChannelContextFor(session.channels(), selectedGroup, context.settings, fetcher, std::move(prompts)),
      Shown(address));
  if (owner) SetWaitingText(sheet, owner->property(kWaitingProperty).toULongLong());
  // exec blocks until the wizard closes. On cancel the function returns before any document or
  // record is stored.
  if (sheet.exec() != QDialog::Accepted) return false;
  return FinishAddChannel(sheet, session, context.dataFileLock) != model::kNoNode;
}

}  // namespace lanternix::ui
