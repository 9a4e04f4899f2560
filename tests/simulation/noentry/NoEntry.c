/* A library named like the interpreter component that lacks its entry point. */
int zuzuririda_other(void)
{
    return 0;
}
