; Korvella's installer: per machine, into Program Files\Korvella, with the shell extension
; registered for both bitnesses, a Start menu entry, and an entry in Apps & features.
; Built by tools/build (makensis), which passes:
;   DIST        the folder of the built product (korvella.exe, ffmpeg.exe, MediaInfo.dll, ...)
;   OUTFILE     the installer to write
;   ICON        the program's icon
; and includes product.nsh, read from korvella.exe's version resource:
;   PRODUCT_NAME, PUBLISHER, VERSION (a.b.c.d), COPYRIGHT
; Silent use: korvella-setup.exe /S [/D=folder]. Exit codes: 0 installed; 2 Korvella is running
; (nothing is changed then); 3 installed, but the context-menu entry could not be registered.
; Each install writes its steps to install.log in the install folder.
; The uninstaller (uninstall.exe [/S]) copies itself to %TEMP%, starts that copy and returns 0
; at once: its exit code says only that the copy was started. To wait for the removal and get
; its exit code (0 removed, 2 Korvella is running and nothing was removed), run it in place:
;   uninstall.exe /S _?=<install folder>
; which removes everything but uninstall.exe itself and the folder holding it.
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
; The program's settings (the uninstaller offers to remove them).
!define PROGRAM_KEY "Software\Quorvane\korvella"
!define MAKER_KEY "Software\Quorvane"
; Held by korvella.exe while it runs (src/win/running_mark.h). Global\: this install replaces
; files that a program in any session may run from, and the installer may run in another session.
!define RUNNING_MUTEX "Global\Quorvane.Korvella.Running"
!define SYNCHRONIZE 0x00100000
!define ERROR_ACCESS_DENIED 5
!define EXIT_PROGRAM_RUNNING 2
!define EXIT_REGISTRATION_FAILED 3
!define INSTALL_LOG "install.log"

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
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgramUnelevated
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Waits until no korvella.exe runs (none holds its mutex): asks the user to close it, or,
; silent or cancelled, ends with EXIT_PROGRAM_RUNNING before anything was changed. Another
; user's program makes the mutex exist but refuses access to it: that counts as running too.
!macro CLOSE_RUNNING_PROGRAM
  ${Do}
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${RUNNING_MUTEX}") p.r0 ?e'
    Pop $1
    ${If} $0 != 0
      System::Call 'kernel32::CloseHandle(p r0)'
    ${ElseIf} $1 != ${ERROR_ACCESS_DENIED}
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

; The installer's log, install.log in the install folder: open while the files are placed.
Var Log
!macro LOG TEXT
  DetailPrint "${TEXT}"
  ${If} $Log != ""
    FileWriteUTF16LE $Log "${TEXT}$\r$\n"
  ${EndIf}
!macroend

; A DLL the file manager holds cannot be deleted or replaced; it can be renamed. It moves to a
; name no other file has (DLL.N.old), and only that name is queued for deletion at the next
; restart: a restart never deletes a DLL installed after the queueing. Copies of earlier renames
; that are no longer loaded go at once. $R0 = the DLL. Defined for the installer and uninstaller.
!macro DEFINE_MOVE_LOADED_DLL PREFIX
Function ${PREFIX}MoveLoadedDllAside
  ${GetParent} "$R0" $R3
  ${GetFileName} "$R0" $R4
  FindFirst $R5 $R6 "$R0.*.old"
  ${DoWhile} $R6 != ""
    Delete "$R3\$R6"
    FindNext $R5 $R6
  ${Loop}
  FindClose $R5
  ${If} ${FileExists} "$R0"
    Delete "$R0"
    ${If} ${FileExists} "$R0"
      StrCpy $R5 1
      ${DoWhile} ${FileExists} "$R0.$R5.old"
        IntOp $R5 $R5 + 1
      ${Loop}
      Rename "$R0" "$R0.$R5.old"
      Delete /REBOOTOK "$R0.$R5.old"
      !insertmacro LOG "$R4 is in use: renamed to $R4.$R5.old, which is deleted at the next restart."
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend
!macro MOVE_LOADED_DLL_ASIDE DLL
  StrCpy $R0 "${DLL}"
  Call ${__MACRO_PREFIX}MoveLoadedDllAside
!macroend
!insertmacro DEFINE_MOVE_LOADED_DLL ""
!insertmacro DEFINE_MOVE_LOADED_DLL "un."
!macro PLACE_LOADED_DLL SOURCE TARGET
  !insertmacro MOVE_LOADED_DLL_ASIDE "${TARGET}"
  File "/oname=${TARGET}" "${SOURCE}"
!macroend


Function .onInit
  SetShellVarContext all
  !insertmacro CLOSE_RUNNING_PROGRAM
FunctionEnd

; The finish page's "Run": the installer runs elevated, and a program it started would be
; elevated too and refuse drops from the (unelevated) file manager. The file manager starts
; it instead, as the signed-in user.
Function StartProgramUnelevated
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\korvella.exe"'
FunctionEnd

Section "${PRODUCT_NAME}" SecProgram
  SectionIn RO
  ; Checked again now: the program may have been started while the pages were shown.
  !insertmacro CLOSE_RUNNING_PROGRAM
  SetOutPath "$INSTDIR"
  FileOpen $Log "$INSTDIR\${INSTALL_LOG}" w
  FileWriteUTF16LE /BOM $Log "Installing ${PRODUCT_NAME} ${VERSION} into $INSTDIR.$\r$\n"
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
  ClearErrors
  !insertmacro REGSVR32 "" "$INSTDIR\korvella.dll" 32
  ${If} ${Errors}
    !insertmacro LOG "The context-menu entry could not be registered (32-bit): regsvr32 exit code $0."
    SetErrorLevel ${EXIT_REGISTRATION_FAILED}
  ${Else}
    !insertmacro LOG "The context-menu entry is registered (32-bit)."
  ${EndIf}
  ${If} ${RunningX64}
    CreateDirectory "$INSTDIR\x64"
    !insertmacro PLACE_LOADED_DLL "${DIST}\x64\korvella.dll" "$INSTDIR\x64\korvella.dll"
    ClearErrors
    !insertmacro REGSVR32 "" "$INSTDIR\x64\korvella.dll" 64
    ${If} ${Errors}
      !insertmacro LOG "The context-menu entry could not be registered (64-bit): regsvr32 exit code $0."
      SetErrorLevel ${EXIT_REGISTRATION_FAILED}
    ${Else}
      !insertmacro LOG "The context-menu entry is registered (64-bit)."
    ${EndIf}
  ${EndIf}
  !undef __MACRO_PREFIX
  ; A DLL renamed above is deleted at the next restart, but nothing needs that restart: the
  ; finish page must not propose one.
  SetRebootFlag false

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
  !insertmacro LOG "Done."
  FileClose $Log
  StrCpy $Log ""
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
  ; Checked again now: the program may have been started while the confirmation was shown.
  !insertmacro CLOSE_RUNNING_PROGRAM
  !define __MACRO_PREFIX "un."
  ${If} ${RunningX64}
  ${AndIf} ${FileExists} "$INSTDIR\x64\korvella.dll"
    !insertmacro REGSVR32 "/u" "$INSTDIR\x64\korvella.dll" 64
  ${EndIf}
  !insertmacro REGSVR32 "/u" "$INSTDIR\korvella.dll" 32
  !insertmacro MOVE_LOADED_DLL_ASIDE "$INSTDIR\korvella.dll"
  !insertmacro MOVE_LOADED_DLL_ASIDE "$INSTDIR\x64\korvella.dll"
  !undef __MACRO_PREFIX

  Delete "$INSTDIR\korvella.exe"
  Delete "$INSTDIR\korvella.com"
  Delete "$INSTDIR\korvella-probe.exe"
  Delete "$INSTDIR\ffmpeg.exe"
  Delete "$INSTDIR\MediaInfo.dll"
  Delete "$INSTDIR\korvella.chm"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\${INSTALL_LOG}"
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
