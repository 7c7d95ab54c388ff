// Program entry. See shell/entry.cpp.
int SYSWIN_Main(int argc, char** argv);
int main(int argc, char** argv) { return SYSWIN_Main(argc, argv); }
