; The Windows installer: nebrisk.exe and config.ini under Program Files\Nebrisk, Start-menu and
; desktop shortcuts, the browser control's document mode for nebrisk.exe, and an uninstaller
; registered in Apps & features that takes all of it away again. /S installs and uninstalls
; silently.
;
; Built by scripts/package-windows.sh (from scripts/package.sh):
;   makensis -DVERSION=x.y.z -DEXE=path\nebrisk.exe -DCONFIG=path\config.ini
;            -DICON=path\nebrisk.ico -DOUTFILE=path\setup.exe nebrisk.nsi
;            [-DLOADER=path\WebView2Loader.dll -DLOADER_LICENSE=path\WebView2Loader-LICENSE.txt]
; A 64-bit installer for the 64-bit client: Program Files and the registry without WOW64
; redirection (and it needs no 32-bit Windows layer to run).
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define APP "Nebrisk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; Without this the browser control renders pages in its legacy document mode; 11001 asks for the
; engine's current mode (IE11 edge). Per machine (HKLM) like the installation itself: every
; player on the machine gets it, an elevated install does not end up writing only the
; administrator's own HKCU, and the uninstaller can take it away again.
!define EMULATION_KEY "Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"
; An upgrade goes where the installed client is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ManifestDPIAware true
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${APP}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${APP}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunClient
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; The installer runs with administrator rights; started through Explorer the client gets the
; player's own rights, as from its shortcut, so no page ever runs in an elevated process.
Function RunClient
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\nebrisk.exe"'
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=nebrisk.exe" "${EXE}"
!ifdef LOADER
  ; The WebView2 loader, with the licence its binary redistribution asks to reproduce.
  File "/oname=WebView2Loader.dll" "${LOADER}"
  File "/oname=WebView2Loader-LICENSE.txt" "${LOADER_LICENSE}"
!endif
  ; An operator's config.ini survives a reinstall or an upgrade.
  SetOverwrite off
  File "/oname=config.ini" "${CONFIG}"
  SetOverwrite on
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${APP}"
  CreateShortcut "$SMPROGRAMS\${APP}\${APP}.lnk" "$INSTDIR\nebrisk.exe" "" "$INSTDIR\nebrisk.exe" 0
  CreateShortcut "$DESKTOP\${APP}.lnk" "$INSTDIR\nebrisk.exe" "" "$INSTDIR\nebrisk.exe" 0

  WriteRegDWORD HKLM "${EMULATION_KEY}" "nebrisk.exe" 11001

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\nebrisk.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$DESKTOP\${APP}.lnk"
  Delete "$SMPROGRAMS\${APP}\${APP}.lnk"
  RMDir "$SMPROGRAMS\${APP}"

  DeleteRegValue HKLM "${EMULATION_KEY}" "nebrisk.exe"
  ; The key is shared with other programs: remove it only when nothing else is left in it.
  DeleteRegKey /ifempty HKLM "${EMULATION_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  Delete "$INSTDIR\nebrisk.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2Loader-LICENSE.txt"
  Delete "$INSTDIR\config.ini"
  Delete "$INSTDIR\uninstall.exe"
  ; Only the folder itself: anything else a player put there stays.
  RMDir "$INSTDIR"
SectionEnd
