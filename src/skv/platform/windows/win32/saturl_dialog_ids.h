#pragma once
// The identifiers of the picture-address dialog's resource and controls,
// shared by saturl_dialog.rc and the code that runs the dialog.

#define IDD_SATURL 200

#define IDC_SATURL_INTRO 201
#define IDC_DURL_CAPTION 202
#define IDC_DURL 203
#define IDC_DUID_CAPTION 204
#define IDC_DUID 205
#define IDC_DUID_OPTIONAL 206
#define IDC_DPW_CAPTION 207
#define IDC_DPW 208
#define IDC_DPW_OPTIONAL 209
#define IDC_NURL_CAPTION 210
#define IDC_NURL 211
#define IDC_NUID_CAPTION 212
#define IDC_NUID 213
#define IDC_NUID_OPTIONAL 214
#define IDC_NPW_CAPTION 215
#define IDC_NPW 216
#define IDC_NPW_OPTIONAL 217
#define IDC_LATESTSTATUS 218
// Not IDOK: Enter in a text box sends IDOK, and it must press no button.
#define IDC_OKCMD 219
#define IDC_CONTROLNOTE 220
