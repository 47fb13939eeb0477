; ServiceLauncher in a product's NSIS installer: the exe installed, the port
; written to the registry's 64-bit view, the event source registered (and
; removed by the uninstaller), and the service restarted on that port at the
; end of the install.
;
;   makensis -DEXE_ARCH=x86 -DEXE_SOURCE=x86\ServiceLauncher.exe -DOUTFILE=ProductSetup.exe ServiceLauncher.nsi
;   ProductSetup.exe /S /PORT=8081
;
; EXE_ARCH says which exe EXE_SOURCE is: x86 (the product as shipped) goes
; under Program Files (x86), x64 under Program Files. /PORT= sets the port
; (8080 when not given).

Unicode true
RequestExecutionLevel admin
Name "Glyphtag.NET ServiceLauncher"
OutFile "${OUTFILE}"

!include FileFunc.nsh
!include x64.nsh

!define PRODUCT_KEY "Software\Norvane\Glyphtag.NET"
; Named after the product: the uninstaller deletes this key by name, and
; must never take another program's source with it.
!define EVENT_SOURCE_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\Glyphtag.NET ServiceLauncher"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Glyphtag.NET ServiceLauncher"

!if ${EXE_ARCH} == "x64"
  InstallDir "$PROGRAMFILES64\Norvane\Glyphtag.NET"
!else
  InstallDir "$PROGRAMFILES32\Norvane\Glyphtag.NET"
!endif

Page directory
Page instfiles

Section
  SetOutPath "$INSTDIR"
  File "/oname=ServiceLauncher.exe" "${EXE_SOURCE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The launcher reads the 64-bit view; a 32-bit installer writes
  ; WOW6432Node unless told otherwise, and the launcher would then go on
  ; using 8080. On 32-bit Windows there is one view, and this is it.
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ${GetParameters} $0
  ${GetOptions} $0 "/PORT=" $1
  ${If} $1 == ""
    StrCpy $1 8080
  ${EndIf}
  WriteRegDWORD HKLM "${PRODUCT_KEY}" "ServicePort" $1

  WriteRegExpandStr HKLM "${EVENT_SOURCE_KEY}" "EventMessageFile" "$INSTDIR\ServiceLauncher.exe"
  WriteRegDWORD HKLM "${EVENT_SOURCE_KEY}" "TypesSupported" 7

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Glyphtag.NET ServiceLauncher"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Norvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'

  ; "-a": the port just written, never the prompt of "-r". ExecWait waits
  ; for the restart; the exit code is 0 whether it worked or not, so it is
  ; not read. A failure goes to the event log and, in an attended install,
  ; to a message box.
  ExecWait '"$INSTDIR\ServiceLauncher.exe" -a'
SectionEnd

Section "Uninstall"
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  DeleteRegValue HKLM "${PRODUCT_KEY}" "ServicePort"
  DeleteRegKey /ifempty HKLM "${PRODUCT_KEY}"
  DeleteRegKey HKLM "${EVENT_SOURCE_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\ServiceLauncher.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."
SectionEnd
