-- upgrade script of version 2.1
SELECT 1;
