; ServiceLauncher in a product's Inno Setup installer: the exe installed, the
; port written to the registry's 64-bit view, the event source registered
; (and removed by the uninstaller), and the service restarted on that port at
; the end of the install. It does what the NSIS and WiX recipes beside it do.
;
;   ISCC ServiceLauncher.iss
;   ProductSetup.exe /VERYSILENT /PORT=8081
;
; /PORT= sets the port (8080 when not given).

[Setup]
AppName=Glyphtag.NET ServiceLauncher
AppVersion=1.0.0
AppPublisher=Norvane
; 32-bit mode for the x86 exe: {autopf} is Program Files (x86) on 64-bit Windows.
DefaultDirName={autopf}\Norvane\Glyphtag.NET
PrivilegesRequired=admin
OutputBaseFilename=ProductSetup
DisableProgramGroupPage=yes

[Files]
Source: "x86\ServiceLauncher.exe"; DestDir: "{app}"; Flags: ignoreversion

[Registry]
; The launcher reads the 64-bit view. In 32-bit mode plain HKLM is
; WOW6432Node, where the launcher would never look, and it would go on using
; 8080: HKLM64 is the 64-bit view (it fails on 32-bit Windows, which has one
; view, plain HKLM).
Root: HKLM64; Subkey: "Software\Norvane\Glyphtag.NET"; ValueType: dword; ValueName: "ServicePort"; \
  ValueData: "{param:PORT|8080}"; Flags: uninsdeletevalue uninsdeletekeyifempty; Check: IsWin64
Root: HKLM; Subkey: "Software\Norvane\Glyphtag.NET"; ValueType: dword; ValueName: "ServicePort"; \
  ValueData: "{param:PORT|8080}"; Flags: uninsdeletevalue uninsdeletekeyifempty; Check: not IsWin64
; The event source, named after the product: uninsdeletekey deletes it by
; this name, and must never take another program's source with it.
Root: HKLM; Subkey: "SYSTEM\CurrentControlSet\Services\EventLog\Application\Glyphtag.NET ServiceLauncher"; \
  ValueType: expandsz; ValueName: "EventMessageFile"; ValueData: "{app}\ServiceLauncher.exe"; Flags: uninsdeletekey
Root: HKLM; Subkey: "SYSTEM\CurrentControlSet\Services\EventLog\Application\Glyphtag.NET ServiceLauncher"; \
  ValueType: dword; ValueName: "TypesSupported"; ValueData: "7"

[Run]
; "-a": the port just written, never the prompt of "-r". runascurrentuser:
; the installer's elevated account. Not postinstall, whose entries run as the
; user who started the installer, unelevated, and fail with error 740; not
; runhidden, which would leave an attended install's error box unseen (the
; launcher then shows none and writes the error to the event log only).
Filename: "{app}\ServiceLauncher.exe"; Parameters: "-a"; StatusMsg: "Restarting the Glyphtag.NET service..."; \
  Flags: runascurrentuser waituntilterminated
