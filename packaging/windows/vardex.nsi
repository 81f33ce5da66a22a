; The Windows installer: vardex.exe under Program Files, a Start-menu entry and an uninstaller
; that Add/Remove Programs lists. The build passes what it knows:
;
;   makensis -DVARDEX_VERSION=2.2.0 -DVARDEX_FILE_VERSION=2.2.0.0 -DVARDEX_EXE=path\to\vardex.exe
;            -DVARDEX_OUTFILE=path\to\vardex-2.2.0-setup.exe [-DVARDEX_ICON=path\to\vardex.ico]
;            vardex.nsi
;
; The installed program keeps its rules in %APPDATA%\Vardex (programs under Program Files do not
; write beside themselves), and uninstalling leaves them there.

Unicode true
Target amd64-unicode

!ifndef VARDEX_VERSION | VARDEX_FILE_VERSION | VARDEX_EXE | VARDEX_OUTFILE
    !error "VARDEX_VERSION, VARDEX_FILE_VERSION, VARDEX_EXE and VARDEX_OUTFILE must be defined"
!endif

; No copyright holder is named, so the version information has no LegalCopyright.
!pragma warning disable 9100

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vardex"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "Vardex"
OutFile "${VARDEX_OUTFILE}"
InstallDir "$PROGRAMFILES64\Vardex"
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma
BrandingText "Vardex ${VARDEX_VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VARDEX_FILE_VERSION}"
VIFileVersion "${VARDEX_FILE_VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Vardex"
VIAddVersionKey /LANG=0 "ProductVersion" "${VARDEX_VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VARDEX_VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Vardex ${VARDEX_VERSION} setup"

!ifdef VARDEX_ICON
    !define MUI_ICON "${VARDEX_ICON}"
    !define MUI_UNICON "${VARDEX_ICON}"
!endif

; No folder to choose: a program under Program Files is what keeps its rules in the user's own
; folder. (/D= on the command line still picks another one.)
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the default; the system's own language picks among them. Every text of the pages
; comes from these language files.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

; Whether EndInstalledProgram ended a process.
Var EndedProgram

; Ends every running process whose image is this installation's vardex.exe, and waits until its
; file is free. Copies run from other folders are left alone. Nothing is lost by ending it so:
; the program has written every change of its rules by the time it was made.
!macro DEFINE_END_INSTALLED_PROGRAM prefix
Function ${prefix}EndInstalledProgram
    Push $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    StrCpy $EndedProgram 0
    StrCpy $7 "$INSTDIR\vardex.exe"
    System::Call 'kernel32::GetLongPathNameW(w r7, w .r1, i ${NSIS_MAX_STRLEN}) i .r2'
    ${If} $2 <> 0
        StrCpy $7 $1
    ${EndIf}
    ; Room for 4096 process ids.
    System::Alloc 16384
    Pop $0
    System::Call 'kernel32::K32EnumProcesses(p r0, i 16384, *i .r1) i .r2'
    ${If} $2 <> 0
        IntOp $1 $1 / 4
        StrCpy $3 0
        ${DoWhile} $3 < $1
            IntOp $4 $3 * 4
            IntPtrOp $4 $0 + $4
            System::Call '*$4(i .r4)'
            ; PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE
            System::Call 'kernel32::OpenProcess(i 0x101001, i 0, i r4) p .r5'
            ${If} $5 P<> 0
                StrCpy $2 ${NSIS_MAX_STRLEN}
                System::Call 'kernel32::QueryFullProcessImageNameW(p r5, i 0, w .r6, *i r2) i .r4'
                ${If} $4 <> 0
                    System::Call 'kernel32::GetLongPathNameW(w r6, w .r2, i ${NSIS_MAX_STRLEN}) i .r4'
                    ${If} $4 <> 0
                        StrCpy $6 $2
                    ${EndIf}
                    ; StrCmp, and so ==, ignores letter case, as the file system does.
                    ${If} $6 == $7
                        System::Call 'kernel32::TerminateProcess(p r5, i 1)'
                        System::Call 'kernel32::WaitForSingleObject(p r5, i 5000)'
                        StrCpy $EndedProgram 1
                    ${EndIf}
                ${EndIf}
                System::Call 'kernel32::CloseHandle(p r5)'
            ${EndIf}
            IntOp $3 $3 + 1
        ${Loop}
    ${EndIf}
    System::Free $0
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_END_INSTALLED_PROGRAM ""
!insertmacro DEFINE_END_INSTALLED_PROGRAM "un."

Section "Vardex"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    Call EndInstalledProgram
    File "/oname=vardex.exe" "${VARDEX_EXE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Vardex.lnk" "$INSTDIR\vardex.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vardex"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VARDEX_VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vardex.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Call un.EndInstalledProgram
    Delete "$SMPROGRAMS\Vardex.lnk"
    Delete "$INSTDIR\vardex.exe"
    Delete "$INSTDIR\uninstall.exe"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ; Only when empty: a vardex.config that someone kept here stays. A folder that is a process's
    ; working folder cannot go: this uninstaller starts in it, and so did the program, which the
    ; system may still be tearing down for a moment after it has ended.
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"
    ${If} $EndedProgram = 1
        ${For} $0 1 20
            ${IfNot} ${FileExists} "$INSTDIR\*.*"
                ${Break}
            ${EndIf}
            Sleep 100
            RMDir "$INSTDIR"
        ${Next}
    ${EndIf}
SectionEnd
