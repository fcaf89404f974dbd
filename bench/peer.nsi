; The peer: the launcher's job as an NSIS installer, built by the benchmark with
;   makensis -DOUTFILE=... -DMAIN_PROGRAM=... -DLIBEAY=... -DSSLEAY=... -DLANGUAGE_FILE=...
;            -DLANGUAGE_NAME=... [-DCRC_CHECK=on] peer.nsi
; Silent, at user level and uncompressed, it writes the four payload files into a fresh folder
; of $TEMP, runs the main program with the launcher's folder as its argument, waits for it,
; then deletes the files and the folder.

Unicode true
SetCompress off
; Off by default, as the small-payload figures have always been measured; on, the installer reads
; and checks all of itself before it writes anything, the peer of a launcher that checks its
; payload.
!ifndef CRC_CHECK
    !define CRC_CHECK off
!endif
CRCCheck ${CRC_CHECK}
RequestExecutionLevel user
SilentInstall silent
Name "Quorvane peer launcher"
OutFile "${OUTFILE}"

Section
    ; A name of its own in $TEMP: the system makes an empty file of a unique name, which gives
    ; way to the folder.
    GetTempFileName $0
    Delete "$0"
    CreateDirectory "$0"
    SetOutPath "$0"
    File "/oname=ssleay32.dll" "${SSLEAY}"
    File "/oname=libeay32.dll" "${LIBEAY}"
    File "/oname=Quorvane.exe" "${MAIN_PROGRAM}"
    File "/oname=${LANGUAGE_NAME}" "${LANGUAGE_FILE}"
    ExecWait '"$0\Quorvane.exe" $EXEDIR\'
    ; A folder that is the current directory cannot be removed.
    SetOutPath "$EXEDIR"
    Delete "$0\ssleay32.dll"
    Delete "$0\libeay32.dll"
    Delete "$0\Quorvane.exe"
    Delete "$0\${LANGUAGE_NAME}"
    RMDir "$0"
SectionEnd
