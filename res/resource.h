// Resource ids shared by quorvel.rc and the dialogs' code.
#ifndef QUORVEL_RES_RESOURCE_H_
#define QUORVEL_RES_RESOURCE_H_

#define IDD_ABOUT 100
#define IDS_ABOUT_MENU 101
#define IDD_PACKAGER 102
#define IDD_LEFT_OUT 103
#define IDD_PACKAGE 104
#define IDD_PREVIEW 105
#define IDD_BUILD_SUMMARY 106
#define IDI_MAIN 128
#define IDC_SOURCE_PATH 1000
#define IDC_BROWSE 1004
#define IDC_STATUS 1009
#define IDC_LEFT_OUT_ICON 1010
#define IDC_LEFT_OUT_STATUS 1011
#define IDC_LEFT_OUT_LIST 1012
#define IDC_OPEN_PACKAGE 1013
#define IDC_PACKAGE_INFO 1020
#define IDC_PACKAGE_FILTER 1021
#define IDC_PACKAGE_LIST 1022
#define IDC_PACKAGE_VERDICT 1023
#define IDC_PACKAGE_ITEM 1024
#define IDC_EXTRACT_ITEM 1025
#define IDC_EXTRACT_SELECTED 1026
#define IDC_BUILD_AGAIN 1027
#define IDC_PREVIEW 1030
#define IDC_PREVIEW_LIST 1031
#define IDC_PREVIEW_HINTS 1032
#define IDC_PREVIEW_IGNORE 1033
#define IDC_PREVIEW_TOTALS 1034
#define IDC_SUMMARY_STATUS 1040
#define IDC_SUMMARY_LIST 1041

// The About command of the system menu; the platform keeps the four low
// bits of system commands for itself.
#define IDM_ABOUT 0x0010

#endif  // QUORVEL_RES_RESOURCE_H_
