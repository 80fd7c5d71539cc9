#pragma once
// Ids of the main window's resources, controls and commands, shared by resources/mainform.rc
// and the code. Plain #defines: the resource compiler reads this file too.

// Resources
#define IDI_KORVELLA 1
#define IDD_MAINFORM 100
#define IDR_MAINMENU 101
#define IDR_LISTMENU 102
#define IDR_ACCELERATORS 103

// Controls of the main window
#define IDC_TOOLBAR 1000
#define IDC_FILES 1001
#define IDC_PROGRESSBAR 1002
#define IDC_FORMATLABEL 1003
#define IDC_FORMATBOX 1004
#define IDC_BUTTON3 1005
#define IDC_LABEL3 1006
#define IDC_PATHLABEL 1007
#define IDC_PATH 1008
#define IDC_SELECTPATH 1009
#define IDC_OPENFOLDER 1010
#define IDC_STATUSBAR 1011

// Commands (tool bar, menus, accelerators)
#define IDM_ADDFILES 40001
#define IDM_ADDFOLDER 40002
#define IDM_DELETE 40003
#define IDM_CLEAR 40004
#define IDM_FILEPROPERTIES 40005
#define IDM_EXIT 40006
#define IDM_CONVERT 40007
#define IDM_STOP 40008
#define IDM_SETTINGS 40009
#define IDM_CONTENTS 40010
#define IDM_CHECKUPDATES 40011
// The seven Tools entries, in menu order.
#define IDM_TOOL_FIRST 40020
#define IDM_TOOL_LAST 40026
// The row menu's "Audio track" entries, one per track of the selected row.
#define IDM_AUDIOTRACK_FIRST 40100
#define IDM_AUDIOTRACK_LAST 40163
