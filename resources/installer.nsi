; The Windows installer of Brackwen, made by makensis (Debian: nsis) through the CMake target
; "installer" (scripts/package.sh): both programs, the help document and README.txt into
; Program Files, a Start menu entry, an uninstaller that Apps & features lists, and names files
; (.names) opened by brackwen-gui.exe on a double click. A 64-bit installer, as the programs are:
; no registry or folder redirection to think of. /S installs and uninstalls without a question.
;
; makensis -DVERSION=1.01a -DVERSION_NUMBERS=1.1.0.0 -DSTAGE=DIR -DICON=FILE -DOUTFILE=FILE
;          installer.nsi
;   STAGE: the programs and documents as `cmake --install` puts them; ICON: brackwen.ico.

!macro REQUIRE NAME
  !ifndef ${NAME}
    !error "${NAME} must be defined: makensis -D${NAME}=VALUE"
  !endif
!macroend
!insertmacro REQUIRE VERSION
!insertmacro REQUIRE VERSION_NUMBERS
!insertmacro REQUIRE STAGE
!insertmacro REQUIRE ICON
!insertmacro REQUIRE OUTFILE

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brackwen"
; The class of names files, and the value of ".names" that was there before ours.
!define CLASS "Brackwen.NamesFile"
!define CLASSES "Software\Classes"
!define PREVIOUS_VALUE "Brackwen.PreviousClass"

Name "Brackwen ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brackwen"
BrandingText "Brackwen ${VERSION}"
VIProductVersion "${VERSION_NUMBERS}"
VIAddVersionKey "ProductName" "Brackwen"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Brackwen ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Brackwen"
VIAddVersionKey "LegalCopyright" ""

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs Brackwen ${VERSION}, the data import utility, for \
every user of this computer.$\r$\n$\r$\nBrackwen reads the rows of a database through ODBC into \
the data file beside a names file. It needs the 64-bit ODBC driver of your database; README.txt \
says how to install one and how to add a data source.$\r$\n$\r$\nAfterwards, double-click a \
names file to import it."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show README.txt (installing an ODBC driver, adding a data source)"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The files of the release, each named: the uninstaller removes these and nothing else, so that
; files of the user's in the folder stay.
!macro FILES MACRO
  !insertmacro ${MACRO} "brackwen.exe"
  !insertmacro ${MACRO} "brackwen-gui.exe"
  !insertmacro ${MACRO} "Brackwen.html"
  !insertmacro ${MACRO} "README.txt"
!macroend
!macro INSTALL_FILE NAME
  File "${STAGE}\${NAME}"
!macroend
!macro REMOVE_FILE NAME
  Delete "$INSTDIR\${NAME}"
!macroend

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Brackwen"
  SetOutPath "$INSTDIR"
  !insertmacro FILES INSTALL_FILE
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Brackwen.lnk" "$INSTDIR\brackwen-gui.exe" "" \
    "$INSTDIR\brackwen-gui.exe" 0 SW_SHOWNORMAL "" "Import a names file's data from an ODBC data source"

  ; Apps & features.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brackwen ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Brackwen"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brackwen-gui.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Names files: a double click imports with brackwen-gui.exe; "Edit" opens Notepad. The class
  ; that ".names" had before is kept, to be given back on uninstalling.
  ReadRegStr $0 HKLM "${CLASSES}\.names" ""
  ${If} $0 != ""
  ${AndIf} $0 != "${CLASS}"
    WriteRegStr HKLM "${CLASSES}\.names" "${PREVIOUS_VALUE}" $0
  ${EndIf}
  WriteRegStr HKLM "${CLASSES}\.names" "" "${CLASS}"
  WriteRegStr HKLM "${CLASSES}\.names\OpenWithProgids" "${CLASS}" ""
  WriteRegStr HKLM "${CLASSES}\${CLASS}" "" "Brackwen names file"
  WriteRegStr HKLM "${CLASSES}\${CLASS}\DefaultIcon" "" "$INSTDIR\brackwen-gui.exe,0"
  WriteRegStr HKLM "${CLASSES}\${CLASS}\shell" "" "open"
  WriteRegStr HKLM "${CLASSES}\${CLASS}\shell\open" "" "&Import with Brackwen"
  WriteRegStr HKLM "${CLASSES}\${CLASS}\shell\open\command" "" '"$INSTDIR\brackwen-gui.exe" "%1"'
  WriteRegStr HKLM "${CLASSES}\${CLASS}\shell\edit" "" "&Edit"
  WriteRegExpandStr HKLM "${CLASSES}\${CLASS}\shell\edit\command" "" \
    '"%SystemRoot%\system32\notepad.exe" "%1"'
  WriteRegStr HKLM "${CLASSES}\Applications\brackwen-gui.exe\SupportedTypes" ".names" ""
  ; Explorer shows the new icon and verb at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  !insertmacro FILES REMOVE_FILE
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"  ; only when nothing else is left in it
  Delete "$SMPROGRAMS\Brackwen.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; ".names" gets the class back that it had before, or none.
  ReadRegStr $0 HKLM "${CLASSES}\.names" ""
  ${If} $0 == "${CLASS}"
    ReadRegStr $1 HKLM "${CLASSES}\.names" "${PREVIOUS_VALUE}"
    ${If} $1 != ""
      WriteRegStr HKLM "${CLASSES}\.names" "" $1
    ${Else}
      DeleteRegValue HKLM "${CLASSES}\.names" ""
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKLM "${CLASSES}\.names" "${PREVIOUS_VALUE}"
  DeleteRegValue HKLM "${CLASSES}\.names\OpenWithProgids" "${CLASS}"
  DeleteRegKey /ifempty HKLM "${CLASSES}\.names\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "${CLASSES}\.names"
  DeleteRegKey HKLM "${CLASSES}\${CLASS}"
  DeleteRegKey HKLM "${CLASSES}\Applications\brackwen-gui.exe"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
