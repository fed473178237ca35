/*
 * Spells out six dialogs as constant tables, one brace list per dialog. The initialisers are
 * positional, so a field inserted into or moved within ExpectedDialog or ExpectedControl shifts
 * the meaning of the values here. Positions and sizes are dialog units, which Windows scales by
 * the dialog's font, not pixels. The order of the rows also sets the tab order and ties a label to
 * its field: "&Filter:" comes right before the filter edit, so its mnemonic moves the focus there.
 */
#include "tests/e2e/expected_resources.h"

#include <commctrl.h>

#include "res/resource.h"

namespace e2e {

namespace {

// Every control row adds its own styles to these two. SS_LEFT, ES_LEFT and BS_PUSHBUTTON are zero
// and only name the kind, so kControl | SS_LEFT | WS_GROUP comes to 0x50020000.
constexpr DWORD kControl = WS_CHILD | WS_VISIBLE;
// ParseDialogTemplate yields this for an id of 0xFFFF in a classic item, read as a signed short,
// and for 0xFFFFFFFF in an extended one. The About box has it twice, so it cannot serve to look a
// control up.
constexpr int kNoId = -1;

// A resource number as the text of a template item: "#128".
#define RESOURCE_NUMBER_TEXT(id) RESOURCE_NUMBER_TEXT_OF(id)
// The # operator makes text of its argument unexpanded, so RESOURCE_NUMBER_TEXT has to expand the
// id first; used directly, this would give "#IDI_MAIN". The id must be a macro for a plain decimal
// number, since the template parser writes "#n" in decimal.
#define RESOURCE_NUMBER_TEXT_OF(id) "#" #id

}  // namespace

// Alone among the six it has WS_VISIBLE, so it shows without a further call, and an extended
// style, which gives it a taskbar button. The pose tool finds the program by this caption. The
// status text takes 30 units from 40 down to 70, just above the build button at 74.
const ExpectedDialog kPackagerDialog = {
    IDD_PACKAGER,
    "Marvolk Content Packager",
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    395,
    116,
    "MS Sans Serif",
    8,
    {
        {kNoId, "Static", "Select any file in the folder you want to pack for distribution:", 7, 7, 301, 9,
         kControl | SS_LEFT | WS_GROUP},
        {IDC_SOURCE_PATH, "Edit", "", 7, 16, 304, 17,
         kControl | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {IDC_BROWSE, "Button", "...", 321, 18, 13, 14, kControl | BS_PUSHBUTTON | WS_TABSTOP},
        {IDOK, "Button", "Build Content Package", 7, 74, 98, 14, kControl | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {IDC_STATUS, "Static", "", 7, 40, 301, 30,
         kControl | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL | SS_NOTIFY | WS_GROUP},
        {IDC_OPEN_PACKAGE, "Button", "&Open Package...", 7, 95, 70, 14,
         kControl | BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_PREVIEW, "Button", "&Preview...", 81, 95, 70, 14, kControl | BS_PUSHBUTTON | WS_TABSTOP},
    },
};

// Not visible by itself: the modal run shows it once it is initialised.
const ExpectedDialog kAboutDialog = {
    IDD_ABOUT,
    "About quorvel",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    235,
    55,
    "MS Sans Serif",
    8,
    {
        {kNoId, "Static", RESOURCE_NUMBER_TEXT(IDI_MAIN), 11, 17, 20, 20, kControl | SS_ICON},
        {kNoId, "Static", "quorvel Version 1.0", 40, 10, 119, 8, kControl | SS_LEFT | WS_GROUP | SS_NOPREFIX},
        {IDOK, "Button", "OK", 178, 7, 50, 14, kControl | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
    },
};

// The caption is the packager's, which the box takes when it opens.
const ExpectedDialog kLeftOutDialog = {
    IDD_LEFT_OUT,
    "",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    320,
    170,
    "MS Sans Serif",
    8,
    {
        {IDC_LEFT_OUT_ICON, "Static", "", 7, 7, 20, 20, kControl | SS_ICON},
        {IDC_LEFT_OUT_STATUS, "Static", "", 34, 7, 279, 18, kControl | SS_LEFT | SS_NOPREFIX},
        {IDC_LEFT_OUT_LIST, "Edit", "", 34, 28, 279, 114,
         kControl | ES_LEFT | ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
        {IDOK, "Button", "OK", 263, 149, 50, 14, kControl | BS_DEFPUSHBUTTON | WS_TABSTOP},
    },
};

// Opened by the packager; the caption names the package when it opens.
const ExpectedDialog kPackageDialog = {
    IDD_PACKAGE,
    "Package",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT,
    0,
    420,
    250,
    "MS Sans Serif",
    8,
    {
        {IDC_PACKAGE_INFO, "Static", "", 7, 7, 406, 26, kControl | SS_LEFT | SS_NOPREFIX},
        {kNoId, "Static", "&Filter:", 7, 39, 24, 9, kControl | SS_LEFT},
        {IDC_PACKAGE_FILTER, "Edit", "", 33, 37, 160, 13,
         kControl | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {IDC_PACKAGE_LIST, "SysListView32", "", 7, 54, 406, 136,
         kControl | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
        {IDC_PACKAGE_VERDICT, "Static", "", 7, 194, 406, 17,
         kControl | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL},
        {IDC_PACKAGE_ITEM, "Static", "", 7, 212, 406, 13, kControl | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL},
        {IDC_EXTRACT_ITEM, "Button", "Extract &Item...", 7, 229, 70, 14,
         kControl | BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_EXTRACT_SELECTED, "Button", "Extract &Selected...", 81, 229, 76, 14,
         kControl | BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_BUILD_AGAIN, "Button", "Build It &Again", 161, 229, 70, 14,
         kControl | BS_PUSHBUTTON | WS_DISABLED | WS_TABSTOP},
        {IDCANCEL, "Button", "Close", 363, 229, 50, 14, kControl | BS_PUSHBUTTON | WS_TABSTOP},
    },
};

// The pose tool looks for this window by the literal "Preview", so the caption has to change in
// both places. Enter presses Build, the default button. Clicks on the list headers do nothing, and
// only the hints list is limited to one selected row. The bottom buttons end at 229 + 14 = 243,
// which leaves a margin of 7.
const ExpectedDialog kPreviewDialog = {
    IDD_PREVIEW,
    "Preview",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    420,
    250,
    "MS Sans Serif",
    8,
    {
        {IDC_PREVIEW_LIST, "SysListView32", "", 7, 7, 406, 140,
         kControl | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP},
        {IDC_PREVIEW_HINTS, "SysListView32", "", 7, 152, 350, 56,
         kControl | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER |
             WS_TABSTOP},
        {IDC_PREVIEW_IGNORE, "Button", "&Ignore", 363, 152, 50, 14, kControl | BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_PREVIEW_TOTALS, "Static", "", 7, 212, 406, 13,
         kControl | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL},
        {IDOK, "Button", "&Build", 7, 229, 50, 14, kControl | BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, "Button", "Close", 363, 229, 50, 14, kControl | BS_PUSHBUTTON | WS_TABSTOP},
    },
};

// The caption is the packager's, which the box takes when it opens.
const ExpectedDialog kBuildSummaryDialog = {
    IDD_BUILD_SUMMARY,
    "",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    360,
    170,
    "MS Sans Serif",
    8,
    {
        {IDC_SUMMARY_STATUS, "Static", "", 7, 7, 346, 9, kControl | SS_LEFT | SS_NOPREFIX},
        {IDC_SUMMARY_LIST, "SysListView32", "", 7, 20, 346, 122,
         kControl | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP},
        {IDOK, "Button", "OK", 303, 149, 50, 14, kControl | BS_DEFPUSHBUTTON | WS_TABSTOP},
    },
};

}  // namespace e2e
