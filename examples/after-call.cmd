@echo off
rem after-call.cmd: what a board on Windows runs after every call to keep its
rem "Who Called Today?" bulletin. It changes to zorva's data directory, runs
rem zorva.exe with the node's own configuration, and appends every line zorva
rem writes to standard error to a log, with the date, the time and the node, so
rem that no failure is lost when the board throws the output away. Its exit
rem status is zorva's.
rem
rem It makes no copies of the bulletins: for a board that shows ANSI files or
rem web pages rather than @X codes, set item 28 of each node's configuration
rem to ANS, HTM or both, and zorva.exe keeps TODAY.ANS and TODAY.HTM beside
rem TODAY.TXT (and so for each bulletin), rewritten whenever the bulletin is,
rem by zorva --new-day too. Copies with the board's own values of its macros
rem are not made on Windows.
rem
rem Usage: after-call.cmd NODE [ANYTHING]
rem
rem   NODE is the board's node number; the node's configuration is nodeNODE.cfg
rem   in the data directory (node1.cfg, node2.cfg, ...), and its first line names
rem   the DOOR.SYS that the board writes for that node. A second argument, such as
rem   the socket handle that Talisman passes on Windows, is left alone, and so is
rem   anything after it. boards.txt says how each board runs this script. The
rem   script keeps no copy of DOOR.SYS (on some boards it holds the caller's
rem   password).
rem
rem Settings. Set each one below (take away the "rem" in front of it), or in the
rem environment the board gives the script; one set below wins.
rem   ZORVA_DATA_DIR  zorva's data directory, shared by every node (default: the
rem                   folder this script is in)
rem   ZORVA           zorva.exe (default: the one in the folder of this script,
rem                   otherwise the one found on PATH)
rem   ZORVA_LOG       the log of failures (default: after-call.log in the data
rem                   directory)
rem A relative data directory or log is taken from the folder the board starts
rem the script in. The date and time in the log are as Windows writes them.

rem set "ZORVA_DATA_DIR=C:\BBS\zorva"
rem set "ZORVA=C:\zorva\zorva.exe"
rem set "ZORVA_LOG=C:\BBS\zorva\after-call.log"

setlocal EnableExtensions DisableDelayedExpansion
set "node=%~1"
set "log=%ZORVA_LOG%"
if not defined log goto log_named
for %%F in ("%log%") do set "log=%%~fF"
:log_named
set "data_dir=%ZORVA_DATA_DIR%"
if not defined data_dir set "data_dir=%~dp0"
for %%D in ("%data_dir%") do set "data_dir=%%~fD"
if defined log goto log_found
set "log=%data_dir%\after-call.log"
if "%data_dir:~-1%"=="\" set "log=%data_dir%after-call.log"
:log_found
set "zorva=%ZORVA%"
if defined zorva goto zorva_found
set "zorva=zorva.exe"
if exist "%~dp0zorva.exe" set "zorva=%~dp0zorva.exe"
:zorva_found

if "%~1"=="" goto usage
rem A node is letters, digits, "_" and "-": nothing is left of it once they are
rem taken as delimiters.
for /f "delims=0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-" %%C in ("%node%") do goto not_a_node
if not exist "%data_dir%\" goto no_data_dir
cd /d "%data_dir%" 2>nul

rem zorva's standard output goes where the script's goes; its standard error goes
rem to a file of the node's, whose lines are appended to the log and passed on.
set "errors=after-call-node%node%.err"
"%zorva%" "node%node%.cfg" 2>"%errors%"
set "status=%ERRORLEVEL%"
for /f "usebackq delims=" %%L in ("%errors%") do (
  >>"%log%" echo %DATE% %TIME% node %node%: %%L
  >&2 echo %%L
)
del "%errors%" 2>nul
exit /b %status%

:usage
set "node=?"
set "message=after-call: usage: after-call.cmd NODE"
goto fail
:not_a_node
set "node=?"
set "message=after-call: not a node number"
goto fail
:no_data_dir
set "message=after-call: cannot change to the data directory: %data_dir%"
:fail
>>"%log%" echo %DATE% %TIME% node %node%: %message%
>&2 echo %message%
exit /b 1
