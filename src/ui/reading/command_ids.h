// Command numbers of the main window's menus, toolbars and keys. The numbers
// of the resources are kept; the framework's standard commands keep theirs.
#pragma once

namespace lanternix::ui::cmd {

// The numbers run without a gap from here to 32799, directly below the recommended range, so this
// run has no free number for another command.
inline constexpr int kAddChannel = 32771;
inline constexpr int kNewGroup = 32772;
inline constexpr int kImportChannels = 32773;
inline constexpr int kExportChannels = 32774;
inline constexpr int kDelete = 32775;
inline constexpr int kUpdateAll = 32776;
inline constexpr int kUpdateSelected = 32777;
inline constexpr int kSearch = 32778;
inline constexpr int kProperties = 32779;
inline constexpr int kOptions = 32780;
inline constexpr int kHelpPage = 32781;
inline constexpr int kDemoPage = 32782;
inline constexpr int kOnlineAnswers = 32783;
inline constexpr int kFeedback = 32784;
inline constexpr int kImportFavorites = 32785;
inline constexpr int kExportFavorites = 32786;
// Four sort fields, 32787 to 32790, are followed by the two directions, 32791 and 32792.
inline constexpr int kSortByState = 32787;
inline constexpr int kSortByTitle = 32788;
inline constexpr int kSortByDate = 32789;
inline constexpr int kSortByAuthor = 32790;
inline constexpr int kSortAscending = 32791;
inline constexpr int kSortDescending = 32792;
inline constexpr int kRename = 32793;
inline constexpr int kBuildPaper = 32794;
inline constexpr int kClearChannel = 32795;
inline constexpr int kExpandAll = 32796;
inline constexpr int kRestoreWindow = 32797;
inline constexpr int kCollapseAll = 32798;
inline constexpr int kChannelDirectory = 32799;  // the "精彩频道" button
// Both ends belong to the range, which holds 201 numbers. Counted from zero, entry 5 is 32805. A
// single command given a number in between would collide with an entry.
inline constexpr int kRecommendedFirst = 32800;
inline constexpr int kRecommendedLast = 33000;
// This run goes up to 33015 and starts clear of the recommended range; 33001 to 33009 are not
// assigned here.
inline constexpr int kNewWindow = 33010;
inline constexpr int kCloseWindow = 33011;
inline constexpr int kNextTab = 33012;
inline constexpr int kPreviousItem = 33013;
inline constexpr int kNextItem = 33014;
inline constexpr int kMaximizeBrowser = 33015;
inline constexpr int kStopUpdating = 33086;
inline constexpr int kMarkAllUnread = 33087;
inline constexpr int kMarkAllRead = 33088;
// Also inclusive at both ends: ten numbers, so the style at offset 3 is 183.
inline constexpr int kNewspaperStyleFirst = 180;
inline constexpr int kNewspaperStyleLast = 189;

// From here on the numbers are the framework's and have gaps, so they cannot be renumbered into a
// run or derived from their neighbours.
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileSave = 57603;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditUndo = 57643;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kViewToolBar = 59392;
inline constexpr int kViewStatusBar = 59393;

}  // namespace lanternix::ui::cmd
