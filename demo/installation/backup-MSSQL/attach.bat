@echo off
set DBNAME=tarvolin_demo
rem attach of the database %DBNAME%
