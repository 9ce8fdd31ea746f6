// main window lands here
