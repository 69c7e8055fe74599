// The phone task LCD_LIBRARY_TASK: nothing sends it work; what it receives
// is freed when it is a phone memory block.
#include "kavo_lcd_color.h"
#include "os.h"
#include "os_mem.h"

void LCD_LIBRARY_TASK_entry() {
    for (;;) {
        void* block = reinterpret_cast<void*>(os_msg_receive());
        if (os_block_known(block)) os_block_dealloc(block);
    }
}
