@echo off
set DBNAME=tarvolin_demo
rem backup of the database %DBNAME%
