CREATE DATABASE tarvolin
  DATAFILE 'c:\tarvolin\oradata\tarvolin01.dbf' SIZE 200M;
