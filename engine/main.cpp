// Entry of the multi-call program.
#include "update.h"

int main(int argc, char **argv)
{
    return UPDATE_Main(argc, argv);
}
