/*
 * Gives the abstract board interface its out-of-line virtual destructor.
 */
#include "board/BoardController.h"

BoardController::~BoardController() = default;
