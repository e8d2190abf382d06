/* The floor of a 10 ms polling loop: the sleep and nothing else. */
#include <unistd.h>

int main(void)
{
	for (;;)
		usleep(10000);
}
