// Placeholder until the simulated CTV lands.
int main() { return 0; }
