; The installer of 禾苗桌面助手 for Windows 10 and 11, built with Debian's nsis:
;   makensis -DVERSION=1.2.0 -DVERSION4=1.2.0.0 -DSOURCE=DIR -DICON=FILE -DOUTFILE=FILE hmdesktop.nsi
; DIR holds hmdesktop.exe and THIRD-PARTY-NOTICES.txt.
;
; Per user, no administrator: the program goes to %LOCALAPPDATA%\Programs\hmdesktop, with a
; Start-menu entry and an uninstaller listed under the user's installed programs. The user's data
; (the folder "data" beside the program and %APPDATA%\cn.hemiao.hmdesktop) stays when the program
; is uninstalled, unless the user ticks "同时删除我的数据" (silently: /REMOVEDATA).
;
; The self-update (update_install) puts this installer in place of hmdesktop.exe and starts it
; there once the program has quit, with the arguments the program should come back with. Started
; under that name, it copies itself out of the way, starts the copy (/UPDATE, silent, into the
; same folder) and ends; the copy waits until nothing runs from hmdesktop.exe any more, installs
; over it and starts the new program with those arguments.

; A 64-bit installer for the 64-bit program (and for Wine's 64-bit prefix, which the tests use).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define APPID "cn.hemiao.hmdesktop"
!define PRODUCT "禾苗桌面助手"
!define PROGRAM "hmdesktop.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APPID}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; How long an install waits for a running copy to quit before it asks (or, silently, gives up).
!define WAIT_TENTHS 300

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include StrFunc.nsh
${StrStr}

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\hmdesktop"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "hmdesktop developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "现在打开${PRODUCT}"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Var Updating      ; 1 when started with /UPDATE by the self-update
Var RestartArgs   ; the arguments the updated program comes back with
Var WasInstalled  ; 1 when the folder held an installed copy (with its uninstaller) before

; Waits until the file $0 can be opened for writing, which Windows refuses while a program runs
; from it; asks the user to quit it after a while (silently: gives up). $1 is "ok" or "busy".
!macro WaitUntilWritable UN
Function ${UN}WaitUntilWritable
  StrCpy $2 0
  ${Do}
    ${IfNot} ${FileExists} "$0"
      StrCpy $1 "ok"
      Return
    ${EndIf}
    ClearErrors
    FileOpen $3 "$0" a
    ${IfNot} ${Errors}
      FileClose $3
      StrCpy $1 "ok"
      Return
    ${EndIf}
    IntOp $2 $2 + 1
    ${If} $2 >= ${WAIT_TENTHS}
      ${If} ${Silent}
        StrCpy $1 "busy"
        Return
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT}还在运行。请在托盘图标的菜单里点「退出禾苗助手」，再点「重试」。" IDRETRY retry
      StrCpy $1 "busy"
      Return
      retry:
      StrCpy $2 0
    ${EndIf}
    Sleep 100
  ${Loop}
FunctionEnd
!macroend
!insertmacro WaitUntilWritable ""
!insertmacro WaitUntilWritable "un."

Function .onInit
  ${GetExePath} $R2
  ${GetExeName} $R0
  ${GetFileName} $R0 $R1
  ${GetParameters} $R3
  ${If} $R1 == "${PROGRAM}"
    ; In the program's place: copy out of the way (into the update's staging folder) and let the
    ; copy install, once this process, which holds hmdesktop.exe, has ended.
    CreateDirectory "$TEMP\hm-update"
    CopyFiles /SILENT /FILESONLY "$R0" "$TEMP\hm-update\hmdesktop-setup.exe"
    Exec '"$TEMP\hm-update\hmdesktop-setup.exe" /S /UPDATE $R3 /D=$R2'
    Quit
  ${EndIf}
  ; /UPDATE ARGS… /D=DIR: what follows /UPDATE, up to /D=, is passed to the new program.
  ${StrStr} $R4 " $R3" " /UPDATE"
  ${If} $R4 != ""
    StrCpy $Updating 1
    StrCpy $R4 $R4 "" 8
    ${StrStr} $R5 $R4 " /D="
    ${If} $R5 != ""
      StrLen $R6 $R5
      StrCpy $R4 $R4 -$R6
    ${EndIf}
    ; Leading spaces.
    ${Do}
      StrCpy $R6 $R4 1
      ${If} $R6 != " "
        ${ExitDo}
      ${EndIf}
      StrCpy $R4 $R4 "" 1
    ${Loop}
    StrCpy $RestartArgs $R4
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  StrCpy $WasInstalled 0
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    StrCpy $WasInstalled 1
  ${EndIf}

  StrCpy $0 "$INSTDIR\${PROGRAM}"
  Call WaitUntilWritable
  ${If} $1 != "ok"
    DetailPrint "${PRODUCT}还在运行，没有安装。"
    SetErrorLevel 2
    Abort "${PRODUCT}还在运行，没有安装。"
  ${EndIf}

  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${SOURCE}\${PROGRAM}"
  File "${SOURCE}\THIRD-PARTY-NOTICES.txt"

  ; A copy that runs from a folder of its own (the portable zip) stays one when it updates
  ; itself: no uninstaller, no Start-menu entry.
  ${If} $Updating == 1
  ${AndIf} $WasInstalled == 0
    Goto started
  ${EndIf}

  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "hmdesktop developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  started:
  ${If} $Updating == 1
    Exec '"$INSTDIR\${PROGRAM}" $RestartArgs'
  ${EndIf}
SectionEnd

; ---- The uninstaller ----

Section "un.${PRODUCT}" UnSecProgram
  SectionIn RO
  StrCpy $0 "$INSTDIR\${PROGRAM}"
  Call un.WaitUntilWritable
  ${If} $1 != "ok"
    SetErrorLevel 2
    Abort "${PRODUCT}还在运行，没有卸载。"
  ${EndIf}
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\${PROGRAM}.old"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The start-at-login entry would start a program that is no longer there.
  DeleteRegValue HKCU "${RUN_KEY}" "${APPID}"
SectionEnd

Section /o "un.同时删除我的数据（计划、日志、设置，删了就找不回来）" UnSecData
  RMDir /r "$INSTDIR\data"
  RMDir /r "$APPDATA\${APPID}"
SectionEnd

Section "-un.Folder"
  ; Removed only when empty: the data folder, when kept, keeps it.
  RMDir "$INSTDIR"
SectionEnd

Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVEDATA" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecData}
  ${EndIf}
FunctionEnd
