; The Windows installer of Skyvane (makensis, 64-bit Unicode): a per-user
; installation without administrator rights into
; %LOCALAPPDATA%\Programs\Skyvane or a folder the user chooses, Start-menu
; entries, the start at login (the user's Run key, when skv.exe is
; installed) and an uninstaller listed among the user's programs. /S runs
; either one silently; /D=FOLDER chooses the installation folder.
;
; The uninstaller removes the files this installer put there and keeps the
; user's own: the preference record database\user\userdb.mdb, the message
; log temp\message.dat, the settings file skvurl.dat in the user's temporary
; folder, placefix's database\places.mdb.orig and the per-user folder
; %LOCALAPPDATA%\Skyvane. Ticking "Also remove my settings and message log"
; (or /REMOVESETTINGS on the command line) removes those too.
;
; makensis -D definitions (given by packaging/windows/CMakeLists.txt):
;   VERSION, OUTFILE, PLACEFIX_EXE, ASSETS_DIR (the tray icons),
;   DATABASE_DIR (places.mdb, zip.mdb, userdb.mdb), CATALOGUE,
;   SKV_EXE (optional: skv.exe when it is built).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Skyvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Skyvane"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define PRODUCT_KEY "Software\Skyvane"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Skyvane"
InstallDirRegKey HKCU "${PRODUCT_KEY}" "InstallDir"
BrandingText "${PRODUCT} ${VERSION}"
!define MUI_ICON "${ASSETS_DIR}\goodcloud.ico"
!define MUI_UNICON "${ASSETS_DIR}\goodcloud.ico"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "LegalCopyright" "Skyvane developers"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Skyvane" SecMain
  SetShellVarContext current
  SetOutPath "$INSTDIR"
!ifdef SKV_EXE
  File "${SKV_EXE}"
!endif
  File "${PLACEFIX_EXE}"
  File "${ASSETS_DIR}\goodcloud.ico"
  File "${ASSETS_DIR}\badcloud.ico"
  SetOutPath "$INSTDIR\database"
  File "${DATABASE_DIR}\places.mdb"
  File "${DATABASE_DIR}\zip.mdb"
  File "${CATALOGUE}"
  ; The preference record is the user's: an existing one is kept.
  SetOutPath "$INSTDIR\database\user"
  SetOverwrite off
  File "${DATABASE_DIR}\userdb.mdb"
  SetOverwrite on
  CreateDirectory "$INSTDIR\temp"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKCU "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"

  CreateDirectory "$SMPROGRAMS\Skyvane"
!ifdef SKV_EXE
  CreateShortCut "$SMPROGRAMS\Skyvane\Skyvane.lnk" "$INSTDIR\skv.exe" "" "$INSTDIR\goodcloud.ico"
  WriteRegStr HKCU "${RUN_KEY}" "Skyvane" '"$INSTDIR\skv.exe"'
!endif
  CreateShortCut "$SMPROGRAMS\Skyvane\Uninstall Skyvane.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Skyvane developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\goodcloud.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "-un.Skyvane" UnSecMain
  SetShellVarContext current
!ifdef SKV_EXE
  Delete "$INSTDIR\skv.exe"
!endif
  Delete "$INSTDIR\placefix.exe"
  Delete "$INSTDIR\goodcloud.ico"
  Delete "$INSTDIR\badcloud.ico"
  Delete "$INSTDIR\database\places.mdb"
  Delete "$INSTDIR\database\zip.mdb"
  Delete "$INSTDIR\database\catalogue.json"
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$SMPROGRAMS\Skyvane\Skyvane.lnk"
  Delete "$SMPROGRAMS\Skyvane\Uninstall Skyvane.lnk"
  RMDir "$SMPROGRAMS\Skyvane"
  DeleteRegValue HKCU "${RUN_KEY}" "Skyvane"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${PRODUCT_KEY}"
SectionEnd

Section /o "un.Also remove my settings and message log" UnSecSettings
  SetShellVarContext current
  Delete "$INSTDIR\database\user\userdb.mdb"
  Delete "$INSTDIR\database\places.mdb.orig"
  Delete "$INSTDIR\temp\message.dat"
  Delete "$TEMP\skvurl.dat"
  RMDir /r "$LOCALAPPDATA\Skyvane"
SectionEnd

; Folders go last, and only when nothing of the user's is left in them.
Section "-un.Folders"
  RMDir "$INSTDIR\database\user"
  RMDir "$INSTDIR\database"
  RMDir "$INSTDIR\temp"
  RMDir "$INSTDIR"
SectionEnd

LangString DESC_UnSecSettings ${LANG_ENGLISH} "Your preference record, the settings file with the picture addresses, placefix's copy of the original places database and the message log. Left in place unless ticked."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecSettings} $(DESC_UnSecSettings)
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
  ; /REMOVESETTINGS (also with /S) removes the user's settings and message log.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSecSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
