@echo off
set DBNAME=tarvolin_demo
rem detach of the database %DBNAME%
