; The Windows setup program: a per-user install into %LOCALAPPDATA%\Programs\Quenderlin.
;
; Made by scripts/package-windows.sh, which defines VERSION, OUT_FILE, ICON, HELPER and FILES_NSH
; (the generated list of the files to install, see files.txt), and runs makensis on this script.
;
; Exit status: 0 installed; 1 cancelled by the user; 2 failed (the old version, if any, is left
; as it was); 3 another Quenderlin setup program or uninstaller is running.
;
; The running program is ended first: ask it to quit and wait while it ends (at most 5 s; an
; instance that started this installer for an update ends by itself), then ask its windows to
; close, then end it (setup_helper.cpp). The
; new files are written beside the old ones and swapped in afterwards; a failure on the way
; puts the old files back.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh
!include "${FILES_NSH}"

!define PRODUCT "Quenderlin"
!define EXE "quenderlin.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenderlin"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Quenderlin"
!define INSTANCE_MUTEX "Local\Quenderlin"
!define QUIT_EVENT "Local\QuenderlinQuit"
!define SETUP_MUTEX "Local\QuenderlinSetup"
!define UPDATE_DIR_PATTERN "quenderlin-update-*"
!define NEW "$INSTDIR\.setup-new"
!define OLD "$INSTDIR\.setup-old"

; The helper's exit status (setup_helper.cpp).
!define HELPER_NONE_RAN 0
!define HELPER_STILL_RUNNING 1
!define HELPER_ENDED 3

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
AutoCloseWindow true

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "CompanyName" "${PRODUCT}"
VIAddVersionKey "LegalCopyright" "${PRODUCT}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Failed      ; the file that could not be moved, or empty
Var WasRunning  ; 1 when an instance was running before the files were replaced

!macro Fail MESSAGE
  DetailPrint "${MESSAGE}"
  MessageBox MB_ICONSTOP|MB_OK "${MESSAGE}" /SD IDOK
  SetErrorLevel 2
  Abort
!macroend

; One setup program or uninstaller at a time: the first holds the mutex until it ends.
!macro OnlyOneSetup
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${SETUP_MUTEX}") p .r0 ?e'
  Pop $1
  ${If} $1 = 183  ; ERROR_ALREADY_EXISTS
    MessageBox MB_ICONSTOP|MB_OK "Another ${PRODUCT} setup program is running." /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
!macroend

!macro EndRunningInstance
  InitPluginsDir
  File "/oname=$PLUGINSDIR\setup-helper.exe" "${HELPER}"
  StrCpy $0 ""
  ExecWait '"$PLUGINSDIR\setup-helper.exe" end "$INSTDIR\${EXE}" "${INSTANCE_MUTEX}" "${QUIT_EVENT}"' $0
  ${If} $0 == ""
  ${OrIf} $0 = ${HELPER_STILL_RUNNING}
    !insertmacro Fail "${PRODUCT} is still running and could not be closed. Quit it from its tray icon and try again."
  ${EndIf}
  StrCpy $WasRunning 0
  ${If} $0 = ${HELPER_ENDED}
    StrCpy $WasRunning 1
  ${EndIf}
!macroend

; Starts the installed program in its own folder: a program started from here would otherwise
; work in this setup's folder, which for an update is the download folder that the program
; removes at its start (a folder that is some process's working directory cannot be removed).
!macro StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${EXE}"'
!macroend

; Every installed file: the listed ones, the icon and the uninstaller.
!macro ALL_FILES OP
  !insertmacro QUENDERLIN_FILES ${OP}
  !insertmacro ${OP} "" "quenderlin.ico" "${ICON}"
  !insertmacro ${OP} "" "uninstall.exe" ""
!macroend

!macro StageFile DIR NAME SOURCE
  !if "${SOURCE}" != ""
    CreateDirectory "${NEW}\${DIR}"
    File "/oname=${NEW}\${DIR}${NAME}" "${SOURCE}"
  !endif
!macroend

!macro MoveAside DIR NAME SOURCE
  ${If} $Failed == ""
  ${AndIf} ${FileExists} "$INSTDIR\${DIR}${NAME}"
    CreateDirectory "${OLD}\${DIR}"
    ClearErrors
    Rename "$INSTDIR\${DIR}${NAME}" "${OLD}\${DIR}${NAME}"
    ${If} ${Errors}
      StrCpy $Failed "${DIR}${NAME}"
    ${EndIf}
  ${EndIf}
!macroend

!macro MoveIn DIR NAME SOURCE
  ${If} $Failed == ""
    CreateDirectory "$INSTDIR\${DIR}"
    ClearErrors
    Rename "${NEW}\${DIR}${NAME}" "$INSTDIR\${DIR}${NAME}"
    ${If} ${Errors}
      StrCpy $Failed "${DIR}${NAME}"
    ${EndIf}
  ${EndIf}
!macroend

; Undoes MoveAside and MoveIn: a file no longer in NEW was moved in and goes; the old one, if
; any, comes back.
!macro PutBack DIR NAME SOURCE
  ${IfNot} ${FileExists} "${NEW}\${DIR}${NAME}"
    Delete "$INSTDIR\${DIR}${NAME}"
  ${EndIf}
  ${If} ${FileExists} "${OLD}\${DIR}${NAME}"
    Rename "${OLD}\${DIR}${NAME}" "$INSTDIR\${DIR}${NAME}"
  ${EndIf}
!macroend

!macro RemoveFile DIR NAME SOURCE
  Delete "$INSTDIR\${DIR}${NAME}"
  !if "${DIR}" != ""
    RMDir "$INSTDIR\${DIR}"
  !endif
!macroend

; The folders in which updates were downloaded and started (src/system/download.cpp): the program
; removes them at its next start, which after an uninstall never comes.
!macro RemoveUpdateDownloads
  FindFirst $0 $1 "$TEMP\${UPDATE_DIR_PATTERN}"
  ${DoWhile} $1 != ""
    RMDir /r "$TEMP\$1"
    FindNext $0 $1
  ${Loop}
  FindClose $0
!macroend

Function .onInit
  SetShellVarContext current
  !insertmacro OnlyOneSetup
FunctionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro OnlyOneSetup
FunctionEnd

Section "Install"
  !insertmacro EndRunningInstance

  ; Write the new files beside the old ones: nothing of the old version is touched yet.
  RMDir /r "${NEW}"
  RMDir /r "${OLD}"
  ClearErrors
  CreateDirectory "${NEW}"
  !insertmacro ALL_FILES StageFile
  WriteUninstaller "${NEW}\uninstall.exe"
  ${If} ${Errors}
    RMDir /r "${NEW}"
    !insertmacro Fail "The new files of ${PRODUCT} could not be written to $INSTDIR."
  ${EndIf}

  ; Swap: the old files go aside, the new ones in; on any failure the old ones come back.
  StrCpy $Failed ""
  !insertmacro ALL_FILES MoveAside
  !insertmacro ALL_FILES MoveIn
  ${If} $Failed != ""
    !insertmacro ALL_FILES PutBack
    RMDir /r "${NEW}"
    RMDir "${OLD}"  ; left in place if something could not be put back
    ${If} $WasRunning = 1
      !insertmacro StartProgram
    ${EndIf}
    !insertmacro Fail "$INSTDIR\$Failed could not be replaced; the installed version is unchanged."
  ${EndIf}
  RMDir /r "${NEW}"
  RMDir /r /REBOOTOK "${OLD}"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\quenderlin.ico" 0 \
    SW_SHOWNORMAL "" "Phone dictation into the focused window"

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "https://quenderlin.app/"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quenderlin.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; An interactive install, or one that ended a running instance, leaves the program running.
  ${IfNot} ${Silent}
  ${OrIf} $WasRunning = 1
    !insertmacro StartProgram
  ${EndIf}
SectionEnd

Section "Uninstall"
  !insertmacro EndRunningInstance
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro ALL_FILES RemoveFile
  RMDir /r "${NEW}"
  RMDir /r "${OLD}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  !insertmacro RemoveUpdateDownloads
SectionEnd
