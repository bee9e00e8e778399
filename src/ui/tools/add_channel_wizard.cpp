#include "ui/tools/add_channel_wizard.h"

#include <QToolButton>

#include <algorithm>

#include "ui/tools/channel_tree.h"
#include "ui/infra/code_page_text.h"

namespace lanternix::ui {
namespace {

constexpr char kWaitingProperty[] = "lanternixWaitingAddresses";

// The count sits in the button row, left of the wizard's own buttons, as a
// plain text that takes no focus and does nothing when clicked; the row
// leaves it out while nothing waits.
void SetWaitingText(CNewChSheet& sheet, std::size_t count) {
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
  QList<QWizard::WizardButton> row{QWizard::Stretch, QWizard::BackButton, QWizard::NextButton,
                                   QWizard::CommitButton, QWizard::FinishButton, QWizard::CancelButton};
  if (count != 0) row.prepend(QWizard::CustomButton1);
  sheet.setButtonText(QWizard::CustomButton1, QStringLiteral("%1 个地址等待添加").arg(count));
  sheet.setOption(QWizard::HaveCustomButton1, count != 0);
  sheet.setButtonLayout(row);
  text->setVisible(count != 0);
}

constexpr std::string_view kTopLevelText = "(\xB8\xF9\xC4\xBF\xC2\xBC)";  // (根目录)

// The group of the new channel, made when the text names none chosen.
model::NodeId ChooseParent(const NewChannelValues& values, CChannelTree& tree) {
  model::ChannelList& list = tree.list();
  if (list.IsGroup(values.groupNode) && list.Label(values.groupNode) == values.groupText) return values.groupNode;
  if (values.groupText.empty() || values.groupText == kTopLevelText) return model::kTopLevel;
  return tree.treeModel().AppendUnder(model::kTopLevel,
                                      [&] { return list.AddGroup(values.groupText, true, model::kTopLevel); });
}

}  // namespace

NewChannelContext NewChannelContextFor(const CChannelTree& tree, const app::AppSettings& settings,
                                       const fetch::HttpFetcher& fetcher, Prompts prompts) {
  NewChannelContext context;
  context.fetcher = &fetcher;
  context.channels = &tree.list();
  context.prompts = std::move(prompts);
  context.TTU = settings.TTU;
  context.MaxSave = settings.MaxSave;
  const model::NodeId group = tree.SelectedGroup();
  if (tree.list().IsGroup(group)) {
    context.initialGroup = group;
    context.initialGroupText = tree.list().Label(group);
  }
  return context;
}

model::NodeId FinishAddChannel(CNewChSheet& sheet, CChannelTree& tree, model::DataFileLocks& dataFileLock) {
  const NewChannelValues& values = sheet.values();
  model::RssDoc& doc = sheet.fetchedDoc();
  doc.address = values.address;
  doc.SetMaxItems(values.MaxNewsNum);
  doc.SaveDocument(dataFileLock);

  model::ChannelInfo record;
  record.name = values.name;
  record.link = values.address;
  const int kept = std::min(values.itemCount, values.MaxNewsNum);
  record.TTU = values.TTU;
  record.MaxNewsNum = values.MaxNewsNum;

  const model::NodeId parent = ChooseParent(values, tree);
  model::ChannelList& list = tree.list();
  ChannelTreeModel& model = tree.treeModel();
  const model::NodeId node = model.AppendUnder(parent, [&] { return list.AppendChannel(record, parent); });
  list.SetCounts(list.Payload(node), kept, kept);
  model.Changed(node);
  if (parent != model::kTopLevel) tree.expand(model.IndexOf(parent));
  tree.SaveList();
  return node;
}

void ShowWaitingAddresses(QWidget* owner, std::size_t count) {
  if (!owner) return;
  owner->setProperty(kWaitingProperty, static_cast<qulonglong>(count));
  for (CNewChSheet* sheet : owner->findChildren<CNewChSheet*>()) SetWaitingText(*sheet, count);
}

bool AddChannelWizardOpen(const QWidget* owner) {
  if (!owner) return false;
  for (const CNewChSheet* sheet : owner->findChildren<CNewChSheet*>())
    if (sheet->isVisible()) return true;
  return false;
}

bool AddChannelWizard(QWidget* owner, CChannelTree& tree, const app::AppSettings& settings,
                      const fetch::HttpFetcher& fetcher, model::DataFileLocks& dataFileLock,
                      const std::string& address, Prompts prompts) {
  CNewChSheet sheet(owner, NewChannelContextFor(tree, settings, fetcher, std::move(prompts)),
                    Shown(address));
  if (owner) SetWaitingText(sheet, owner->property(kWaitingProperty).toULongLong());
  if (sheet.exec() != QDialog::Accepted) return false;
  return FinishAddChannel(sheet, tree, dataFileLock) != model::kNoNode;
}

}  // namespace lanternix::ui
