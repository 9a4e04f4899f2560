#pragma once
// Command ids of the program's menus, toolbar and accelerators, and the event that carries a command.
#include <QEvent>

// A command posted to a window (the event type; the command id travels as the first parameter).
inline constexpr int kCommandMessage = QEvent::User + 0x111;

inline constexpr unsigned kCmdFileNew = 57600;
inline constexpr unsigned kCmdFileOpen = 57601;
inline constexpr unsigned kCmdFileSave = 57603;
inline constexpr unsigned kCmdFileSaveAs = 57604;
inline constexpr unsigned kCmdPrintSetup = 57606;
inline constexpr unsigned kCmdPrint = 57607;
inline constexpr unsigned kCmdPrintDirect = 57608;
inline constexpr unsigned kCmdPrintPreview = 57609;
inline constexpr unsigned kCmdRecentFirst = 57616; // recent files 1..4
inline constexpr unsigned kCmdRecentLast = 57619;
inline constexpr unsigned kCmdAbout = 57664;
inline constexpr unsigned kCmdExit = 57665;
inline constexpr unsigned kCmdHelpFinder = 57667;
inline constexpr unsigned kCmdContextHelp = 57669;
inline constexpr unsigned kCmdHelp = 57670;
inline constexpr unsigned kCmdDefaultHelp = 57671;
inline constexpr unsigned kCmdUndo = 57643;
inline constexpr unsigned kCmdRedo = 57644;
inline constexpr unsigned kCmdViewToolbar = 59392;
inline constexpr unsigned kCmdViewStatusBar = 59393;

inline constexpr unsigned kCmdZoomIn = 33020;
inline constexpr unsigned kCmdZoomOut = 33021;
inline constexpr unsigned kCmdEditModeReset = 33061;
inline constexpr unsigned kCmdWireMode = 33030;
inline constexpr unsigned kCmdEditMode = 33032;
inline constexpr unsigned kCmdDeleteMode = 33033;
inline constexpr unsigned kCmdRefresh = 33078;
inline constexpr unsigned kCmdStateDriven = 33156;
inline constexpr unsigned kCmdRunLocalCommandFile = 1420;

// The main menu, toolbar and accelerator table.
inline constexpr int kMainMenuId = 1005;
