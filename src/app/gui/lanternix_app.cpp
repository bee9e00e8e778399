#include "app/gui/lanternix_app.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/gui/handover_server.h"
#include "app/gui/qt_message_boxes.h"
#include "app/gui/termination_signals.h"
#include "app/gui/tray_icon.h"
#include "app/handover_protocol.h"
#include "app/old_list_import.h"
#include "app/program_files.h"
#include "app/server_settings.h"
#include "app/shell_registration.h"
#include "app/store_notices.h"
#include "app/updater_launch.h"
#include "platform/codepage.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/registry.h"

// Resources of a static library must be registered by name, outside any namespace.
static void InitShellResources() { Q_INIT_RESOURCE(lanternix_shell); }

namespace lanternix::app {

namespace {

const QString kProgramTitle = QStringLiteral("拓鲁羽帆宝阅读器");

QIcon IconOrFallback(const QString& resource, QStyle::StandardPixmap fallback) {
  if (QFile::exists(resource)) return QIcon(resource);
  return QApplication::style()->standardIcon(fallback);
}

std::string DesktopEntryTemplate() {
  QFile file(QStringLiteral(":/shell/rssfeed.desktop"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

std::vector<std::string> ToCodePage(const std::vector<std::string>& arguments) {
  std::vector<std::string> converted;
  converted.reserve(arguments.size());
  for (const auto& argument : arguments) converted.push_back(platform::Utf8ToCodePage(argument));
  return converted;
}

}  // namespace

CLanternixApp::CLanternixApp(AppOptions options) : options_(std::move(options)), messages_(options_.messageBoxes) {
  InitShellResources();
  if (!messages_) {
    ownMessageBoxes_ = std::make_unique<QtMessageBoxes>();
    messages_ = ownMessageBoxes_.get();
  }
  ResetSettings(context_.settings);
}

CLanternixApp::~CLanternixApp() { Exit(); }

bool CLanternixApp::Start() {
  Step(StartStep::ComponentRuntime);
  Step(StartStep::CommandLine);
  switches_ = ParseCommandLine(ToCodePage(options_.arguments));
  Step(StartStep::MaintenanceSwitch);
  if (RunMaintenanceSwitch()) return false;
  Step(StartStep::SingleInstance);
  if (!BecomeFirstInstance()) return false;
  EnsureGuiApplication();
  StartHandOverServer();
  Step(StartStep::WindowClass);
  QGuiApplication::setDesktopFileName(QStringLiteral("lanternix"));
  QGuiApplication::setQuitOnLastWindowClosed(false);
  Step(StartStep::Updater);
  if (!LaunchUpdater()) return false;
  Step(StartStep::ControlHosting);
  Step(StartStep::SettingsRoot);
  Step(StartStep::Icons);
  LoadIcons();
  Step(StartStep::ShellRegistration);
  RegisterShellAgain();
  Step(StartStep::PageScripting);
  Step(StartStep::StopEvent);
  context_.updateStopFlag = 0;
  context_.updateStopEvent.Reset();
  Step(StartStep::MainWindow);
  if (!LockDataFolder()) return false;
  if (!CreateMainWindow()) return false;
  ShowMainWindow();
  TellStoreTroubles(platform::Registry::User(), *messages_);
  return true;
}

int CLanternixApp::Run() {
  if (Start()) {
    Step(StartStep::MessageLoop);
    QApplication::exec();
  }
  Exit();
  return exitStatus_;
}

void CLanternixApp::Exit() {
  if (exited_) return;
  exited_ = true;
  if (mainWindow_ && mainWindow_->window()) mainWindow_->window()->removeEventFilter(this);
  mainWindow_.reset();
  termination_.reset();
  tray_.reset();
  updaterLibrary_.Release();
  // Settings that could not be stored during the run get a last try.
  if (auto* store = platform::Registry::UserIfOpened()) store->FlushPending();
  handOverServer_.reset();
  if (listeningFd_ >= 0) close(listeningFd_);
  listeningFd_ = -1;
  instanceLock_.Release();
  dataFolderLock_.Release();
}

bool CLanternixApp::RunMaintenanceSwitch() {
  auto& registry = platform::Registry::User();
  switch (ChooseStartAction(switches_)) {
    case StartAction::Register:
      RegisterShell(registry, {ProgramFile(), DesktopEntryTemplate(), DefaultHandler(DefaultHandlerRule::Always)});
      return true;
    case StartAction::Unregister:
      UnregisterShell(registry);
      return true;
    case StartAction::GetYfbConfig:
      EnsureGuiApplication();  // its questions are message boxes
      ImportOldChannelList(registry, *messages_);
      return true;
    case StartAction::NormalStart:
      break;
  }
  return false;
}

bool CLanternixApp::BecomeFirstInstance() {
  if (!instanceLock_.Acquire()) {
    // An address that does not reach the running instance is lost: the user
    // hears of it. A bare restore that finds no window yet ends silently.
    const auto outcome = HandOverToRunningInstance(InstanceLock::SocketFile(), NewChannelAddress());
    if (outcome == HandOverOutcome::Failed || (outcome != HandOverOutcome::Delivered && NewChannelAddress())) {
      TellHandOverFailed();
    }
    return false;
  }
  // A second instance that connects before the server runs waits in the backlog.
  listeningFd_ = instanceLock_.Listen();
  return true;
}

// A request the user made is not lost without a word: the error stream gets
// it, and a box as well when there is a display to show it on (the stream also
// covers a display that turns out to be unusable).
void CLanternixApp::TellHandOverFailed() {
  exitStatus_ = 1;
  const std::string text = HandOverFailureText(NewChannelAddress());
  std::fprintf(stderr, "lanternix: %s\n", text.c_str());
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM") ||
                       QCoreApplication::instance();
  if (!display) return;
  EnsureGuiApplication();
  ShowPrompt(*messages_, MessageIcon::Warning, MessageButtons::Ok, text);
}

void CLanternixApp::EnsureGuiApplication() {
  if (QCoreApplication::instance() || !options_.createGuiApplication) return;
  auto create = std::move(options_.createGuiApplication);
  options_.createGuiApplication = nullptr;
  create();
}

// Needs the event loop of the Qt application.
void CLanternixApp::StartHandOverServer() {
  if (listeningFd_ < 0) return;
  handOverServer_ = std::make_unique<HandOverServer>(
      listeningFd_, [this](const HandOverMessage& message) { return OnHandOver(message); }, options_.handOverLimits);
  listeningFd_ = -1;
}

bool CLanternixApp::LaunchUpdater() {
  auto& registry = platform::Registry::User();
  context_.servers = LoadServerSettings(registry);
  return UpdaterLaunchSucceeded(StartUpdater(registry, context_.servers, *messages_, updaterLibrary_));
}

void CLanternixApp::LoadIcons() {
  mainIcon_ = IconOrFallback(QStringLiteral(":/icons/lanternix.svg"), QStyle::SP_ComputerIcon);
  trayIconImage_ = IconOrFallback(QStringLiteral(":/icons/tray.svg"), QStyle::SP_ComputerIcon);
  QApplication::setWindowIcon(mainIcon_);
}

DefaultHandlerRule CLanternixApp::DefaultHandler(DefaultHandlerRule rule) const {
  return options_.makeDefaultSchemeHandler ? rule : DefaultHandlerRule::Never;
}

void CLanternixApp::RegisterShellAgain() {
  RegisterShell(platform::Registry::User(),
                {ProgramFile(), DesktopEntryTemplate(), DefaultHandler(DefaultHandlerRule::WhenNoneIsSet)});
}

// The window merges into the data files for its whole run, so it holds the
// data folder's lock from here to the exit. A command-line update holding it
// is waited for (a run takes seconds); after that the user chooses between
// waiting again and quitting. A lock file that cannot be made (a read-only
// folder) does not stop the start.
bool CLanternixApp::LockDataFolder() {
  const std::filesystem::path folder = platform::ReaderDataFolder();
  for (;;) {
    if (dataFolderLock_.Acquire(folder, options_.dataFolderWait) != platform::FolderLock::Result::Busy) return true;
    if (ShowPrompt(*messages_, MessageIcon::Warning, MessageButtons::YesNo,
                   "另一个程序（lanternix-cli update）正在更新数据文件夹，请稍候。\n是否继续等待？") !=
        MessageAnswer::Yes) {
      exitStatus_ = 1;
      return false;
    }
  }
}

bool CLanternixApp::CreateMainWindow() {
  if (!options_.createMainWindow) return false;
  tray_ = std::make_unique<TrayIcon>(trayIconImage_, kProgramTitle,
                                     TrayCommands{[this] { RestoreFromTray(); },
                                                  [this] {
                                                    if (mainWindow_) mainWindow_->UpdateAllChannels();
                                                  },
                                                  [this] {
                                                    if (mainWindow_) mainWindow_->ShowAbout();
                                                  },
                                                  [this] {
                                                    if (mainWindow_) mainWindow_->RequestExit();
                                                  }});
  if (options_.trayAvailable) {
    tray_->SetAvailabilityProbe([available = *options_.trayAvailable] { return available; });
  }
  mainWindow_ = options_.createMainWindow(context_, *this);
  if (!mainWindow_ || !mainWindow_->window()) {
    mainWindow_.reset();
    return false;
  }
  mainWindow_->window()->installEventFilter(this);
  termination_ = std::make_unique<TerminationSignals>();
  connect(termination_.get(), &TerminationSignals::terminationRequested, this, [this] { RequestExit(); });
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { RequestExit(); });
  return true;
}

void CLanternixApp::ShowMainWindow() {
  QMainWindow* window = mainWindow_->window();
  Step(StartStep::Caption);
  if (const std::string* title = Switch(kSwitchTitle)) {
    window->setWindowTitle(QString::fromStdString(platform::CodePageToUtf8(*title)));
  }
  Step(StartStep::ShowState);
  if (Switch(kSwitchRunMini)) {
    MinimizeToTray();
  } else {
    window->show();
  }
  Step(StartStep::NewChannel);
  if (auto address = NewChannelAddress()) {
    waitingAddresses_.push_back(*address);
    ShowWaitingWizards();  // start-up goes on when the wizard closes
  }
}

void CLanternixApp::MinimizeToTray() {
  if (!mainWindow_ || !tray_) return;
  QMainWindow* window = mainWindow_->window();
  // Without a notification area a hidden window could not be reached again.
  if (!TrayAvailable()) {
    if (!window->isMinimized()) window->showMinimized();
    return;
  }
  window->hide();
  tray_->Add();
}

void CLanternixApp::RestoreFromTray() {
  if (!mainWindow_) return;
  QMainWindow* window = mainWindow_->window();
  if (window->isHidden() || window->isMinimized()) {
    window->showMaximized();
    if (tray_) tray_->Remove();
  }
  window->raise();
  window->activateWindow();
}

void CLanternixApp::ShowUnread(int total, const QStringList& most) {
  if (tray_) tray_->SetUnread(total, most);
}

void CLanternixApp::OnTrayMessage(std::uint32_t lParam) {
  switch (lParam & 0xFFFF) {
    case kLeftButtonUp:
      RestoreFromTray();
      break;
    case kRightButtonDown:
      if (tray_) tray_->ShowMenu(QCursor::pos());
      break;
    default:
      break;
  }
}

void CLanternixApp::OnTaskbarCreated() {
  if (tray_) tray_->AddAgain();
}

bool CLanternixApp::trayIconAdded() const { return tray_ && tray_->isAdded(); }

HandOverReply CLanternixApp::OnHandOver(const HandOverMessage& message) {
  if (!mainWindow_) return HandOverReply::NoWindow;
  if (message.message == kTrayMessage) {
    OnTrayMessage(message.lParam);
    return HandOverReply::Handled;
  }
  if (auto address = app::NewChannelAddress(message)) {
    QueueAddChannel(*address);
    return HandOverReply::Handled;
  }
  return HandOverReply::Ignored;
}

void CLanternixApp::OpenAddChannelWizard(const std::string& address) {
  QMainWindow* window = mainWindow_->window();
  window->raise();
  window->activateWindow();
  mainWindow_->OpenAddChannelWizard(address);
}

// The wizard opens from the event loop, after the hand-over has been answered.
void CLanternixApp::QueueAddChannel(const std::string& address) {
  waitingAddresses_.push_back(address);
  if (showingWizards_) {
    if (mainWindow_) mainWindow_->ShowWaitingAddresses(waitingAddresses_.size());
    return;
  }
  QTimer::singleShot(0, this, [this] { ShowWaitingWizards(); });
}

// One wizard at a time, the addresses in the order they came. A wizard the
// user opened is waited for, without stacking another on it.
void CLanternixApp::ShowWaitingWizards() {
  if (showingWizards_ || exited_ || !mainWindow_) return;
  if (mainWindow_->AddChannelWizardOpen()) {
    mainWindow_->ShowWaitingAddresses(waitingAddresses_.size());
    QTimer::singleShot(300, this, [this] { ShowWaitingWizards(); });
    return;
  }
  showingWizards_ = true;
  while (!waitingAddresses_.empty() && mainWindow_ && !exited_) {
    const std::string address = waitingAddresses_.front();
    waitingAddresses_.pop_front();
    mainWindow_->ShowWaitingAddresses(waitingAddresses_.size());
    OpenAddChannelWizard(address);
  }
  showingWizards_ = false;
}

bool CLanternixApp::TrayAvailable() const {
  return options_.trayAvailable ? *options_.trayAvailable : QSystemTrayIcon::isSystemTrayAvailable();
}

void CLanternixApp::RequestExit() {
  if (mainWindow_) {
    mainWindow_->RequestExit();
  } else {
    QCoreApplication::quit();
  }
}

// The event loop ends when the main window has accepted its close: the window
// handles the event here first, so that its answer is known.
bool CLanternixApp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || !mainWindow_ || watched != mainWindow_->window()) {
    return QObject::eventFilter(watched, event);
  }
  watched->event(event);  // the window's own handling; filters are not run again
  if (event->isAccepted()) QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
  return true;
}

std::optional<std::string> CLanternixApp::NewChannelAddress() const { return app::NewChannelAddress(switches_); }

const std::string* CLanternixApp::Switch(const char* name) const {
  auto found = switches_.find(name);
  return found == switches_.end() ? nullptr : &found->second;
}

}  // namespace lanternix::app
