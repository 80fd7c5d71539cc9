; Korvella's installer: per machine, into Program Files\Korvella, with the shell extension
; registered for both bitnesses, a Start menu entry, and an entry in Apps & features.
; Built by tools/build (makensis), which passes:
;   DIST        the folder of the built product (korvella.exe, ffmpeg.exe, MediaInfo.dll, ...)
;   OUTFILE     the installer to write
;   ICON        the program's icon
; and includes product.nsh, read from korvella.exe's version resource:
;   PRODUCT_NAME, PUBLISHER, VERSION (a.b.c.d), COPYRIGHT
; Silent use: korvella-setup.exe /S [/D=folder]; exit code 0 on success, 2 when Korvella is
; running (nothing is changed then).
Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "product.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_NAME}"
; The program's settings: the shell extension finds the program through their "path" value.
!define SETTINGS_KEY "Software\Quorvane\korvella\Settings"
!define PROGRAM_KEY "Software\Quorvane\korvella"
!define MAKER_KEY "Software\Quorvane"
!define MAIN_WINDOW_CLASS "Tmainform"
!define EXIT_PROGRAM_RUNNING 2

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT_NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvella.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Waits until no Korvella window is open: asks the user to close it, or, silent or cancelled,
; ends with EXIT_PROGRAM_RUNNING before anything was changed.
!macro CLOSE_RUNNING_PROGRAM
  ${Do}
    FindWindow $0 "${MAIN_WINDOW_CLASS}"
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT_NAME} is running. Please close it, then click Retry." /SD IDCANCEL IDRETRY +3
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    Quit
  ${Loop}
!macroend

; Runs regsvr32 of the bitness of the DLL: $R0 = "" or "/u", $R1 = the DLL, $R2 = 64 or 32.
; Sets the error flag when the registration failed. Defined for the installer and the uninstaller.
!macro DEFINE_RUN_REGSVR32 PREFIX
Function ${PREFIX}RunRegsvr32
  ${If} $R2 == 64
    ${DisableX64FSRedirection}
    ExecWait '"$WINDIR\System32\regsvr32.exe" /s $R0 "$R1"' $0
    ${EnableX64FSRedirection}
  ${Else}
    ExecWait '"$SYSDIR\regsvr32.exe" /s $R0 "$R1"' $0
  ${EndIf}
  ${If} $0 != 0
    SetErrors
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DEFINE_RUN_REGSVR32 ""
!insertmacro DEFINE_RUN_REGSVR32 "un."
!macro REGSVR32 SWITCH DLL BITS
  StrCpy $R0 "${SWITCH}"
  StrCpy $R1 "${DLL}"
  StrCpy $R2 "${BITS}"
  Call ${__MACRO_PREFIX}RunRegsvr32
!macroend

; A DLL the file manager holds cannot be replaced; it can be renamed, and the old copy is
; removed at the next restart.
!macro PLACE_LOADED_DLL SOURCE TARGET
  Delete "${TARGET}.old"
  ${If} ${FileExists} "${TARGET}"
    Delete "${TARGET}"
    ${If} ${FileExists} "${TARGET}"
      Rename "${TARGET}" "${TARGET}.old"
      Delete /REBOOTOK "${TARGET}.old"
    ${EndIf}
  ${EndIf}
  File "/oname=${TARGET}" "${SOURCE}"
!macroend

Function .onInit
  SetShellVarContext all
  !insertmacro CLOSE_RUNNING_PROGRAM
FunctionEnd

Section "${PRODUCT_NAME}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${DIST}\korvella.exe"
  File "${DIST}\korvella.com"
  File "${DIST}\korvella-probe.exe"
  File "${DIST}\ffmpeg.exe"
  File "${DIST}\MediaInfo.dll"
  File "${DIST}\korvella.chm"
  File "${DIST}\THIRD-PARTY-NOTICES.txt"
  !define __MACRO_PREFIX ""
  !insertmacro PLACE_LOADED_DLL "${DIST}\korvella.dll" "$INSTDIR\korvella.dll"
  !insertmacro REGSVR32 "" "$INSTDIR\korvella.dll" 32
  ${If} ${Errors}
    DetailPrint "The context-menu entry could not be registered (32-bit)."
  ${EndIf}
  ${If} ${RunningX64}
    CreateDirectory "$INSTDIR\x64"
    !insertmacro PLACE_LOADED_DLL "${DIST}\x64\korvella.dll" "$INSTDIR\x64\korvella.dll"
    ClearErrors
    !insertmacro REGSVR32 "" "$INSTDIR\x64\korvella.dll" 64
    ${If} ${Errors}
      DetailPrint "The context-menu entry could not be registered (64-bit)."
    ${EndIf}
  ${EndIf}
  !undef __MACRO_PREFIX

  ; The installing user's context-menu entry finds the program before its first start.
  WriteRegStr HKCU "${SETTINGS_KEY}" "path" "$INSTDIR\"

  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\korvella.exe"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvella.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  CreateShortcut "$DESKTOP\${PRODUCT_NAME}.lnk" "$INSTDIR\korvella.exe"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The program, its encoder, help and the context-menu entry."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to ${PRODUCT_NAME} on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  SetShellVarContext all
  !insertmacro CLOSE_RUNNING_PROGRAM
FunctionEnd

Section "Uninstall"
  !define __MACRO_PREFIX "un."
  ${If} ${RunningX64}
  ${AndIf} ${FileExists} "$INSTDIR\x64\korvella.dll"
    !insertmacro REGSVR32 "/u" "$INSTDIR\x64\korvella.dll" 64
  ${EndIf}
  !insertmacro REGSVR32 "/u" "$INSTDIR\korvella.dll" 32
  !undef __MACRO_PREFIX

  Delete "$INSTDIR\korvella.exe"
  Delete "$INSTDIR\korvella.com"
  Delete "$INSTDIR\korvella-probe.exe"
  Delete "$INSTDIR\ffmpeg.exe"
  Delete "$INSTDIR\MediaInfo.dll"
  Delete "$INSTDIR\korvella.chm"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete /REBOOTOK "$INSTDIR\korvella.dll"
  Delete /REBOOTOK "$INSTDIR\korvella.dll.old"
  Delete /REBOOTOK "$INSTDIR\x64\korvella.dll"
  Delete /REBOOTOK "$INSTDIR\x64\korvella.dll.old"
  RMDir /REBOOTOK "$INSTDIR\x64"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  Delete "$DESKTOP\${PRODUCT_NAME}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ${If} ${RebootFlag}
    MessageBox MB_OK|MB_ICONINFORMATION \
      "The file manager still uses ${PRODUCT_NAME}'s context-menu entry. Its files will be removed when Windows restarts." \
      /SD IDOK
  ${EndIf}
  ; Settings stay unless the user asks otherwise (silent: they stay).
  MessageBox MB_YESNO|MB_ICONQUESTION "Remove ${PRODUCT_NAME}'s settings too?" /SD IDNO IDNO keep_settings
    DeleteRegKey HKCU "${PROGRAM_KEY}"
    DeleteRegKey /ifempty HKCU "${MAKER_KEY}"
  keep_settings:
SectionEnd
