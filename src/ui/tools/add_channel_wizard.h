// Adding a channel: AddChannelWizard shows the wizard modally for an address
// (possibly empty) and, when it ends with Finish, FinishAddChannel stores the
// fetched feed as the channel's data file, appends the record under the
// chosen (or a new top-level) group and saves the channel list.
//
// GUI thread only. The fetcher's stop flag and event and the session outlive
// the wizard. A data file that cannot be written is not reported.
#pragma once

#include <cstddef>
#include <string>

#include "app/app_settings.h"
#include "app/session/reading_session.h"
#include "model/data_file_locks.h"
#include "ui/tools/new_ch_sheet.h"

namespace lanternix::ui {

// The wizard's context for the selected group of the list (or nothing): the
// group and its label, the settings' interval and maximum.
NewChannelContext NewChannelContextFor(const model::ChannelList& list, model::NodeId selectedGroup,
                                       const app::AppSettings& settings, const fetch::HttpFetcher& fetcher,
                                       Prompts prompts);

// The finishing steps after an accepted wizard; returns the new channel's
// node. Its group is opened to show it.
model::NodeId FinishAddChannel(CNewChSheet& sheet, app::ReadingSession& session, model::DataFileLocks& dataFileLock);

// Addresses handed over by other programs wait while a wizard is open: the
// owner's wizard shows "N 个地址等待添加" in its button row (nothing for 0),
// and a wizard opened later under the same owner starts with the last count.
void ShowWaitingAddresses(QWidget* owner, std::size_t count);
// True while a wizard is open under the owner.
bool AddChannelWizardOpen(const QWidget* owner);

// Shows the wizard modally; true when a channel was added.
bool AddChannelWizard(QWidget* owner, app::ReadingSession& session, model::NodeId selectedGroup,
                      const fetch::HttpFetcher& fetcher, const std::string& address,
                      Prompts prompts = Prompts::MessageBoxes());

}  // namespace lanternix::ui
