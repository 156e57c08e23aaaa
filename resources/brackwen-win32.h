/* Identifiers shared by the Windows resources (brackwen.rc) and the code that uses them. Plain
   #defines: the resource compiler reads this file too. */
#ifndef BRACKWEN_RESOURCES_BRACKWEN_WIN32_H_
#define BRACKWEN_RESOURCES_BRACKWEN_WIN32_H_

/* The program's icon: 32 x 32 and 16 x 16. */
#define ICON_BRACKWEN 51

/* Commands of the main window. */
#define CMD_IMPORT 1001
#define CMD_HELP 1002

/* Controls of the dialogs. */
#define IDC_LIST 2001       /* USERSELECT's list, DATASOURCE's list of data sources */
#define IDC_STATEMENT 2001  /* EDITSTMT's edit field */
#define IDC_CONNECTION 2002 /* DATASOURCE's connection string */
#define IDC_SQLITE_FILE 2003
#define IDC_PASSWORD 2004 /* DATASOURCE's and PASSWORD's password field */
#define IDC_PROMPT 2005   /* PASSWORD's text */

#endif
